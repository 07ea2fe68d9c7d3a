// The lesson edits end to end on a real lesson folder: the tree, the lesson file
// written after each edit, the item files, the toasts and the refusals.
#include "lesson/lesson_editor.hpp"

#include "lesson/kept_aside.hpp"

#include "lesson/lesson_tree.hpp"
#include "lesson/my_lesson.hpp"
#include "lesson/note_text.hpp"
#include "log_capture.hpp"
#include "models/whole_file.hpp"
#include "temp_dir.hpp"
#include "tree_notation.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;
using lesson::EditOutcome;
using lesson::MoveDirection;

// Gives every test an editor on a lesson with an empty root, in a folder of its own, and a product
// tree to add resources from. The helpers compare three things that must agree: the tree in
// memory, the lesson file and the files in the folder.
class LessonEditing : public testing::Test {
protected:
    // The product tree holds one topic, t1, with one resource, r1, in it. No current node is set;
    // tests that add a resource set it themselves.
    LessonEditing() {
        fs::create_directories(dir);
        lesson.data->push_back(lesson::my_lesson());
        products.data->push_back(models::Value(
            models::Mapping{{"id", "t1"},
                            {"label", "Механика"},
                            {"url", nullptr},
                            {"type", "lesson"},
                            {"parent", nullptr},
                            {"children", models::List{models::Value(models::Mapping{{"id", "r1"},
                                                                                    {"label", "Сила тяжести"},
                                                                                    {"url", "/resources/r1/index.html"},
                                                                                    {"type", "table"},
                                                                                    {"parent", "t1"}})}}}));
    }

    [[nodiscard]] std::string file(const std::string& name) const { return dir + "/" + name; }
    // A reference into the live tree, so it is good only until an edit changes or replaces the
    // lists.
    [[nodiscard]] models::List& root_children() const { return *lesson::children_of(lesson.data->front().mapping()); }
    // Throws for an unknown id, so a test fails with the id in its message instead of following a
    // null pointer.
    [[nodiscard]] models::Mapping& item(std::string_view id) const {
        models::Mapping* found = lesson::find_item(*lesson.data, id);
        if (found == nullptr) throw std::runtime_error("no item " + std::string(id));
        return *found;
    }
    // What the lesson file holds now.
    [[nodiscard]] std::optional<models::List> stored() const {
        // A missing file and one that does not load both give nothing, so a comparison with the
        // tree in memory fails for either.
        models::BaseData read;
        if (!fs::exists(editor.lesson_file()) || !read.load(editor.lesson_file())) return std::nullopt;
        return *read.data;
    }
    [[nodiscard]] bool stored_as_in_memory() const {
        const auto read = stored();
        // Compares whole values and not just the shape, so a label or parent that was changed in
        // memory but not written is found too.
        return read && models::Value(*read) == models::Value(models::List(*lesson.data));
    }
    // The files of the lesson folder, the lesson file left out.
    [[nodiscard]] std::set<std::string> folder_files() const {
        // Looks at the top level only. A folder such as "drawings" counts by its name, and what is
        // in it is not listed.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "my_lesson.m") names.insert(entry.path().filename().string());
        return names;
    }
    // The editor takes the received file away, so each call makes a new one with the next number:
    // received-1, then received-2.
    std::string received(const std::string& content) {
        const std::string path = temp.file("received-" + std::to_string(++received_count));
        if (!models::write_whole_file(path, content)) throw std::runtime_error("received file not written");
        return path;
    }
    EditOutcome upload(std::string_view name, const std::string& content, std::string_view selection = "") {
        return editor.add_received_file(selection, name, received(content));
    }
    // A lesson as a lesson file holds it, parents filled in.
    void set_lesson(std::string_view text) {
        *lesson.data = test::forest(text);
        // The notation gives only ids and nesting; without this the items would not name their
        // parents, and comparisons after an edit would find differences the edit did not make.
        lesson::refresh_parent_references(*lesson.data);
    }
    // An item as another person's lesson file may hold it.
    void put_under_root(models::Mapping node) { root_children().push_back(models::Value(std::move(node))); }

    // The members below are built in this order: dir needs temp, and the editor needs the lesson,
    // dir and random. Changing the order would hand it members not yet made.
    test::TempDir temp;
    std::string dir = temp.file("kestrova/p/my_lesson");
    models::BaseData lesson;
    models::BaseData products;
    // The fixed seed makes the new ids the same in every run.
    std::mt19937 random{5};
    lesson::LessonEditor editor{lesson, dir, random};
    int received_count = 0;
};

// No notice gives an empty string, so comparing with "" checks that no toast is shown.
std::string text_of(const std::optional<lesson::Notice>& notice) { return notice ? notice->text : std::string(); }

TEST_F(LessonEditing, EveryEditWritesTheLessonFileAtOnce) {
    products.cur_id = models::Value("r1");
    std::string resource;
    std::string note;
    // The edits run in this order on one lesson. The later ones use the ids that the earlier ones
    // store in resource and note, which works because the functions hold references and read them
    // only when called.
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"resource", [&] { resource = editor.add_resource(products, "").placed; }},
        {"folder", [&] { editor.add_folder(); }},
        {"note", [&] { note = editor.add_text_note("").placed; }},
        {"upload", [&] { upload("a.png", "png"); }},
        {"rename", [&] { editor.rename(resource, "Другое имя"); }},
        {"move into the folder", [&] { editor.move(note, MoveDirection::up); }},
        {"move out", [&] { editor.move(note, MoveDirection::down); }},
        {"delete", [&] { editor.remove(resource); }},
        {"new lesson", [&] { editor.start_new_lesson(); }},
    };
    for (const auto& [name, edit] : edits) {
        // With the file gone beforehand, finding it afterwards proves that this very edit wrote
        // it.
        fs::remove(editor.lesson_file());
        edit();
        EXPECT_TRUE(stored_as_in_memory()) << name;
    }
    EXPECT_EQ(test::notation(*lesson.data), "root[]");
}

TEST_F(LessonEditing, AResourceIsAddedFromTheProductTreesCurrentNode) {
    products.cur_id = models::Value("r1");
    const EditOutcome first = editor.add_resource(products, "");
    // The same resource may be added twice; each copy gets an id of its own, so that it can be
    // renamed or deleted by itself.
    const EditOutcome second = editor.add_resource(products, "");
    EXPECT_EQ(text_of(first.notice), "Вы добавили «Сила тяжести» в «Мой урок»");
    EXPECT_EQ(first.notice->role, "positive");
    EXPECT_NE(first.placed, second.placed);
    ASSERT_EQ(root_children().size(), 2u);
    const models::Mapping& added = item(first.placed);
    EXPECT_EQ(added.get("label"), models::Value("Сила тяжести"));
    EXPECT_EQ(added.get("url"), models::Value("/resources/r1/index.html"));
    // In the product tree its type is "table"; in the lesson every resource has this one type.
    EXPECT_EQ(added.get("type"), models::Value("resource"));
    EXPECT_EQ(added.get("icon"), models::Value("web_asset"));
    EXPECT_EQ(added.get("parent"), models::Value("rootlesson"));
    EXPECT_FALSE(added.contains("children"));
}

TEST_F(LessonEditing, ATopicOrNoCurrentNodeAddsNothing) {
    // A current node that is a topic or cannot be found is told to the user. With no current node,
    // null or empty, there was nothing to add and no toast appears.
    const std::vector<std::pair<models::Value, std::string>> cases{
        {models::Value("t1"), "В урок можно добавить только ресурс, но не тему"},
        {models::Value("not_in_the_tree"), "В урок можно добавить только ресурс, но не тему"},
        {models::Value(), ""},
        {models::Value(""), ""},
    };
    for (const auto& [current, toast] : cases) {
        products.cur_id = current;
        const EditOutcome outcome = editor.add_resource(products, "");
        EXPECT_EQ(text_of(outcome.notice), toast);
        if (outcome.notice) {
            EXPECT_EQ(outcome.notice->role, "negative");
        }
        EXPECT_FALSE(outcome.changed);
        EXPECT_TRUE(root_children().empty());
        // An edit that changes nothing must not write either; the lesson file was never there in
        // this test.
        EXPECT_FALSE(fs::exists(editor.lesson_file()));
    }
}

TEST_F(LessonEditing, AFolderGoesToTheEndOfTheRootWhateverIsSelected) {
    set_lesson("root[a, F[x]]");
    const EditOutcome outcome = editor.add_folder();
    EXPECT_EQ(text_of(outcome.notice), "Вы добавили «Новая папка» в «Мой урок»");
    // An empty placed tells the view to leave the selection where it is.
    EXPECT_TRUE(outcome.placed.empty()) << "a new folder is neither selected nor shown";
    ASSERT_EQ(root_children().size(), 3u);
    const std::string folder(lesson::id_of(root_children().back()));
    EXPECT_EQ(item(folder).get("label"), models::Value("Новая папка"));
    // Adding a folder does not fill in its parent. The gap closes when the next item is placed,
    // because that refreshes the references of the whole tree.
    EXPECT_TRUE(item(folder).get("parent").is_null());
    const std::string note = editor.add_text_note("x").placed;
    EXPECT_EQ(item(folder).get("parent"), models::Value("rootlesson")) << "the next placement refreshes parents";
    EXPECT_EQ(item(note).get("parent"), models::Value("F"));
}

TEST_F(LessonEditing, ANoteGetsAnEmptyFileNamedByItsId) {
    // A copy of the generator gives the id that the editor will draw next without using it up, so
    // a file with that name can be put in its way beforehand.
    std::mt19937 ahead = random;
    const std::string id = lesson::new_item_id(ahead);
    ASSERT_TRUE(models::write_whole_file(file(id + ".t"), "старый текст"));
    const EditOutcome outcome = editor.add_text_note("");
    EXPECT_EQ(outcome.placed, id);
    EXPECT_EQ(text_of(outcome.notice), "Вы добавили «Текстовую заметку» в «Мой урок»");
    EXPECT_EQ(*models::read_whole_file(file(id + ".t")), "") << "an existing file is emptied";
    const models::Mapping& note = item(id);
    EXPECT_EQ(note.get("label"), models::Value("Текстовая заметка"));
    EXPECT_EQ(note.get("url"), models::Value(file(id + ".t")));
    EXPECT_EQ(note.get("type"), models::Value("text"));
    EXPECT_EQ(note.get("icon"), models::Value("notes"));
}

TEST_F(LessonEditing, ANoteWhoseFileCannotBeWrittenChangesNothingAndSaysSo) {
    models::BaseData other;
    other.data->push_back(lesson::my_lesson());
    // The folder was never made, so the note's file cannot be written. The editor has a lesson of
    // its own, which leaves the fixture's untouched.
    lesson::LessonEditor nowhere(other, temp.file("missing/my_lesson"), random);
    test::LogCapture log;
    const EditOutcome outcome = nowhere.add_text_note("");
    EXPECT_FALSE(outcome.changed);
    ASSERT_TRUE(outcome.notice);
    EXPECT_EQ(outcome.notice->text, "Произошла ошибка при сохранения файла");
    EXPECT_EQ(outcome.notice->role, "negative");
    // The file comes before the item: had the item been added first, the tree would name a note
    // that does not exist.
    EXPECT_EQ(test::notation(*other.data), "root[]");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_TRUE(log.lines().front().starts_with("error Ошибка записи ")) << log.lines().front();
}

// One upload and what should come of it. With no type there is no item, and stored_as is then not
// looked at.
struct UploadCase {
    const char* name;
    std::string sent;
    std::optional<std::string> type;  // none: no item
    std::string stored_as;            // the file in the lesson folder
    std::string toast;
    bool refused = false;  // a negative toast
};

// Lets the test framework print the case's name on a failure, instead of the bytes of the struct.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

class Uploads : public LessonEditing, public testing::WithParamInterface<UploadCase> {};

TEST_P(Uploads, AReceivedFileBecomesAnItemOrLeavesNothingBehind) {
    const UploadCase& c = GetParam();
    const std::string path = received("содержимое");
    const EditOutcome outcome = editor.add_received_file("", c.sent, path);
    // Holds for refused files as well; otherwise each refused upload would leave its file lying in
    // the receiving folder.
    EXPECT_FALSE(fs::exists(path)) << "the received file is taken over";
    EXPECT_EQ(text_of(outcome.notice), c.toast);
    if (outcome.notice) {
        EXPECT_EQ(outcome.notice->role, c.refused ? "negative" : "positive");
    }
    if (!c.type) {
        EXPECT_FALSE(outcome.changed);
        EXPECT_TRUE(root_children().empty());
        EXPECT_TRUE(folder_files().empty());
        EXPECT_FALSE(fs::exists(editor.lesson_file()));
        return;
    }
    // Exactly one file, so no temporary or second copy stays beside it.
    EXPECT_EQ(folder_files(), std::set<std::string>{c.stored_as});
    EXPECT_EQ(*models::read_whole_file(file(c.stored_as)), "содержимое");
    const models::Mapping& added = item(outcome.placed);
    EXPECT_EQ(added.get("type"), models::Value(*c.type));
    EXPECT_EQ(added.get("url"), models::Value(file(c.stored_as)));
    // The label is the stored name, so a dropped folder part or a cut end shows in the tree too.
    EXPECT_EQ(added.get("label"), models::Value(c.stored_as));
    EXPECT_TRUE(stored_as_in_memory());
}

// Longer than the 255 bytes a Linux file name may have. The stem is cut and the ending kept: 251
// letters and the 4 characters of ".png" make 255.
const std::string long_stem(300, 'd');
const std::string takes_text =
    "Загружаются только картинки (.jpeg, .jpg, .png), видео (.mp4, .m4v, .webm), звук (.mp3, .wav, .ogg) и тексты "
    "(.txt, .md, .html)";

// The endings are compared as they are written, so "A.JPG" is refused though "a.jpg" would do. The
// folder part goes before the name is judged, which leaves "../../x.png" as a plain "x.png", while
// an empty name or one with a leading dot is refused for the name itself.
INSTANTIATE_TEST_SUITE_P(
    Names, Uploads,
    testing::Values(
        UploadCase{"video", "a.webm", "video", "a.webm", "Вы добавили «a.webm» в «Мой урок»"},
        UploadCase{"text", "a.txt", "text", "a.txt", "Вы добавили «a.txt» в «Мой урок»"},
        UploadCase{"picture", "фото.png", "image", "фото.png", "Вы добавили «фото.png» в «Мой урок»"},
        UploadCase{"audio", "a.ogg", "audio", "a.ogg", "Вы добавили «a.ogg» в «Мой урок»"},
        UploadCase{"capital_extension_refused", "A.JPG", std::nullopt, "", takes_text, true},
        UploadCase{"pdf_refused", "a.pdf", std::nullopt, "", takes_text, true},
        UploadCase{"folder_part_dropped", "../../x.png", "image", "x.png", "Вы добавили «x.png» в «Мой урок»"},
        UploadCase{"empty_name_refused", "", std::nullopt, "", "Файл не добавлен: недопустимое имя файла", true},
        UploadCase{"dot_name_refused", ".hidden.png", std::nullopt, "", "Файл не добавлен: недопустимое имя файла",
                   true},
        UploadCase{"long_name_cut", long_stem + ".png", "image", std::string(251, 'd') + ".png",
                   "Вы добавили «" + std::string(251, 'd') + ".png» в «Мой урок»"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LessonEditing, TwoUploadsWithOneNameKeepBothFiles) {
    const EditOutcome first = upload("фото.png", "первое");
    const EditOutcome second = upload("фото.png", "второе");
    EXPECT_EQ(text_of(second.notice), "Вы добавили «фото.png» в «Мой урок»");
    EXPECT_EQ(folder_files(), (std::set<std::string>{"фото.png", "фото (2).png"}));
    EXPECT_EQ(*models::read_whole_file(file("фото.png")), "первое");
    EXPECT_EQ(*models::read_whole_file(file("фото (2).png")), "второе");
    // Only the file gets the number; the label stays as the user knows it, so two items may look
    // alike and differ in url.
    EXPECT_EQ(item(second.placed).get("label"), models::Value("фото.png"));
    EXPECT_EQ(item(second.placed).get("url"), models::Value(file("фото (2).png")));
    EXPECT_EQ(item(second.placed).get("type"), models::Value("image"));
    // Deletion goes by the item's url and not by its label, so the second picture, labelled the
    // same, keeps its file.
    editor.remove(first.placed);
    EXPECT_EQ(folder_files(), std::set<std::string>{"фото (2).png"});
}

// An uploaded ".txt" or ".md" is plain text as it was uploaded, and its mark is in the
// lesson file; HTML uploads and notes carry none.
TEST_F(LessonEditing, AnUploadedPlainTextIsMarkedAsTheTextItHolds) {
    // Read as markup, "<m2 и m2>" would pass for a tag and vanish from the page, which is why the
    // item is marked as plain text.
    const std::string text = "Сравните: m1<m2 и m2>m3";
    const EditOutcome txt = upload("неравенство.txt", text);
    const EditOutcome md = upload("план.md", "# план\n");
    const EditOutcome html = upload("страница.html", "<p>x</p>");
    const EditOutcome note = editor.add_text_note("");
    EXPECT_TRUE(lesson::reads_as_plain_text(item(txt.placed), text));
    EXPECT_TRUE(lesson::reads_as_plain_text(item(md.placed), "# план\n"));
    EXPECT_FALSE(item(html.placed).contains(lesson::plain_text_key));
    EXPECT_FALSE(item(note.placed).contains(lesson::plain_text_key));
    EXPECT_EQ(*models::read_whole_file(file("неравенство.txt")), text) << "the file is kept as it came";
    EXPECT_TRUE(stored_as_in_memory());
}

TEST_F(LessonEditing, AReceivedFileThatCannotBeKeptFailsAndChangesNothing) {
    models::BaseData other;
    other.data->push_back(lesson::my_lesson());
    lesson::LessonEditor nowhere(other, temp.file("missing/my_lesson"), random);
    const std::string path = received("x");
    test::LogCapture log;
    const EditOutcome outcome = nowhere.add_received_file("", "a.png", path);
    // Here the caller is told by failed and gets no toast, unlike the note above, which brings its
    // own error notice.
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.changed);
    EXPECT_FALSE(outcome.notice);
    // The received file is gone even though it could not be kept, so failed uploads do not pile
    // up.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(test::notation(*other.data), "root[]");
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(LessonEditing, UploadsArePlacedByTheSelection) {
    set_lesson("root[a, F[x]]");
    // With an item selected, the new one goes into that item's folder: x lies in F, so the picture
    // does too.
    EXPECT_EQ(lesson::id_of(*lesson::locate_node(*lesson.data, upload("1.png", "1", "x").placed)->parent), "F");
    const EditOutcome beside_a = upload("2.png", "2", "a");
    // The selected item lies in the root, so the new one goes to the end of the root.
    EXPECT_TRUE(beside_a.placed_selected_silently);
    EXPECT_EQ(lesson::id_of(root_children().back()), beside_a.placed);
}

TEST_F(LessonEditing, DeletingRemovesTheItemAndItsOwnFile) {
    const EditOutcome picture = upload("a.png", "a");
    const EditOutcome note = editor.add_text_note("");
    const EditOutcome outcome = editor.remove(picture.placed);
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.notice);
    EXPECT_FALSE(lesson::find_item(*lesson.data, picture.placed));
    // The note made in between keeps its file: only the file that the deleted item names goes.
    EXPECT_EQ(folder_files(), std::set<std::string>{note.placed + ".t"});
    EXPECT_TRUE(stored_as_in_memory());
}

TEST_F(LessonEditing, AFileIsDeletedOnlyWithTheLastItemReferringToIt) {
    ASSERT_TRUE(models::write_whole_file(file("общий.png"), "x"));
    // Two items naming one file, as a lesson packed elsewhere may have; the editor's own uploads
    // get separate files.
    for (const char* id : {"one", "two"})
        put_under_root(
            models::Mapping{{"id", id}, {"label", "общий.png"}, {"url", file("общий.png")}, {"type", "image"}});
    editor.remove("one");
    EXPECT_TRUE(fs::exists(file("общий.png")));
    editor.remove("two");
    EXPECT_FALSE(fs::exists(file("общий.png")));
}

TEST_F(LessonEditing, FilesOutsideTheLessonFolderAreNeverDeleted) {
    const std::string outside = temp.file("kestrova/p/secret.txt");
    ASSERT_TRUE(models::write_whole_file(outside, "s"));
    fs::create_symlink(outside, file("link.txt"));
    // Five ways to name a file that is not the lesson's: up and out again, directly, through a
    // symbolic link inside the folder, through a neighbour whose name merely begins like the
    // folder's, and by a relative path. Comparing the beginnings of the paths would let the first,
    // third and fourth through.
    const std::vector<std::string> urls{dir + "/../secret.txt", outside, file("link.txt"), dir + "_x/../p/secret.txt",
                                        "secret.txt"};
    for (std::size_t i = 0; i < urls.size(); ++i)
        put_under_root(
            models::Mapping{{"id", "i" + std::to_string(i)}, {"label", "x"}, {"url", urls[i]}, {"type", "text"}});
    test::LogCapture log;
    for (std::size_t i = 0; i < urls.size(); ++i) editor.remove("i" + std::to_string(i));
    EXPECT_TRUE(root_children().empty()) << "the items go all the same";
    EXPECT_EQ(*models::read_whole_file(outside), "s");
    // The link itself stays too, since it leads out of the folder.
    EXPECT_TRUE(fs::is_symlink(file("link.txt")));
    // The three are the urls that begin with the text of the lesson folder's path; the other two
    // do not name it and are passed over quietly.
    EXPECT_EQ(log.lines().size(), 3u) << "each path that names the folder but lies outside it is logged";
}

TEST_F(LessonEditing, AFileThatCannotBeDeletedIsLoggedAndTheItemGoes) {
    // A folder with something in it under the item's file name: deleting it as a file fails for
    // any user, root included.
    fs::create_directories(file("busy.png/inner"));
    put_under_root(models::Mapping{{"id", "b"}, {"label", "busy.png"}, {"url", file("busy.png")}, {"type", "image"}});
    test::LogCapture log;
    editor.remove("b");
    EXPECT_TRUE(root_children().empty());
    const auto lines = log.lines();
    // The heading with the path comes first and then the system's reason, whose wording is not
    // checked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка удаления " + file("busy.png"));
    EXPECT_TRUE(lines[1].starts_with("error ")) << lines[1];
}

TEST_F(LessonEditing, DeletingAFolderTakesItsSubtreeAndLeavesTheirFiles) {
    set_lesson("root[a, F[x, G[g]], b]");
    const EditOutcome inside = upload("in.png", "i", "G");
    editor.remove("F");
    EXPECT_EQ(test::notation(*lesson.data), "root[a, b]");
    // Deleting a folder leaves the files of the items in it, unlike deleting a single item, which
    // takes its file along.
    EXPECT_EQ(folder_files(), std::set<std::string>{"in.png"});
    EXPECT_FALSE(lesson::find_item(*lesson.data, inside.placed));
}

TEST_F(LessonEditing, DeletingRemovesEveryItemWithTheId) {
    // The id stands three times: in the root, in F, and at the top level beside the root. One call
    // has to remove all three.
    set_lesson("root[a, F[a, x], b], a");
    editor.remove("a");
    EXPECT_EQ(test::notation(*lesson.data), "root[F[x], b]");
}

// The lesson's files and the lesson file, as they stand.
std::set<std::string> files_of(const fs::path& folder) {
    std::set<std::string> names;
    // A folder not made yet counts as empty, so the kept-aside folder can be asked about before
    // anything was kept.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST_F(LessonEditing, ADeletionTakesTheKeptDrawingsOfAllItTookAndItsUndoBringsThemBack) {
    // Drawings by the hex of their item's id: a 61, b 62, g 67, x 78.
    set_lesson("root[a, F[x, G[g], a], b]");
    const fs::path drawings = fs::path(dir) / "drawings";
    fs::create_directories(drawings);
    // Each file holds its own hex name as text, so a drawing brought back under a wrong name would
    // show.
    for (const char* name : {"61", "62", "67", "78"})
        ASSERT_TRUE(models::write_whole_file((drawings / (std::string(name) + ".png")).string(), name));

    // F takes x, G, g and one a with it. The drawings 78 and 67 go, and 61 stays for the a that is
    // left in the root.
    const EditOutcome removed = editor.remove_undoably("F");
    ASSERT_TRUE(removed.deletion);
    EXPECT_EQ(files_of(drawings), (std::set<std::string>{"61.png", "62.png"})) << "another a is still there";
    editor.restore(*removed.deletion);
    EXPECT_EQ(files_of(drawings), (std::set<std::string>{"61.png", "62.png", "67.png", "78.png"}));
    EXPECT_EQ(*models::read_whole_file((drawings / "67.png").string()), "67");

    // An ordinary removal, with no way back, so the drawing is not kept aside but deleted.
    editor.remove("b");
    EXPECT_EQ(files_of(drawings), (std::set<std::string>{"61.png", "67.png", "78.png"}));
    EXPECT_EQ(files_of(lesson::kept_aside_folder(dir)), std::set<std::string>{}) << "deleted for good";
}

TEST_F(LessonEditing, ADeletionTakenBackPutsEveryItemAndItsFileBackWhereTheyStood) {
    set_lesson("root[a, F[a, x], b], a");
    // Placed in F after a and x, so going back to the right place means the third one and not just
    // the right folder.
    const EditOutcome picture = upload("фото.png", "снимок", "F");
    const std::string before = test::notation(*lesson.data);
    // Taken before the deletion, to compare every field of the item afterwards and not just its id
    // and place.
    const models::Value stored_item = models::Value(item(picture.placed));
    const fs::path kept = lesson::kept_aside_folder(dir);

    EditOutcome removed = editor.remove_undoably(picture.placed);
    EXPECT_EQ(text_of(removed.notice), "Вы удалили «фото.png» из «Мой урок»");
    ASSERT_TRUE(removed.deletion);
    EXPECT_EQ(folder_files(), std::set<std::string>{}) << "the file left the lesson folder";
    // The file is moved and not deleted, under a name with a prefix, into a folder outside the
    // lesson's own files.
    EXPECT_EQ(files_of(kept), std::set<std::string>{"1-фото.png"});
    EXPECT_TRUE(stored_as_in_memory());
    const EditOutcome back = editor.restore(*removed.deletion);
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(test::notation(*lesson.data), before);
    EXPECT_EQ(models::Value(item(picture.placed)), stored_item) << "the same id, label, url, parent";
    EXPECT_EQ(*models::read_whole_file(file("фото.png")), "снимок");
    EXPECT_TRUE(stored_as_in_memory());

    // Every item with the id, each in its own list at its own place.
    removed = editor.remove_undoably("a");
    // All three a's are gone at once, and the restored deletion has to put each back into its own
    // list. The picture stays, shown with its type after the colon.
    EXPECT_EQ(test::notation(*lesson.data), "root[F[x, " + picture.placed + ":image], b]");
    editor.restore(*removed.deletion);
    EXPECT_EQ(test::notation(*lesson.data), before);
}

TEST_F(LessonEditing, ADeletionMadeFinalDeletesTheKeptFileForGood) {
    const EditOutcome one = upload("a.png", "a");
    const EditOutcome two = upload("a.png", "b");
    const fs::path kept = lesson::kept_aside_folder(dir);
    const EditOutcome first = editor.remove_undoably(one.placed);
    const EditOutcome second = editor.remove_undoably(two.placed);
    // The second upload was stored as "a (2).png" beside the first, so the kept names differ as
    // well.
    EXPECT_EQ(files_of(kept), (std::set<std::string>{"1-a.png", "1-a (2).png"}));
    // Touches only the files of the deletion it is given; the other one can still be taken back.
    lesson::delete_kept_files(*first.deletion);
    EXPECT_EQ(files_of(kept), std::set<std::string>{"1-a (2).png"});
    EXPECT_EQ(folder_files(), std::set<std::string>{});
    // What an abrupt end left kept is gone at the next start.
    lesson::delete_all_kept(kept);
    EXPECT_FALSE(fs::exists(kept));
    // The record of the second deletion outlives its file; cleaning the folder does not reach into
    // the records held in memory.
    EXPECT_TRUE(second.deletion);
}

TEST_F(LessonEditing, AnItemWhoseFolderWentMeanwhileComesBackAtTheEndOfTheRoot) {
    set_lesson("root[a, F[x], b]");
    const EditOutcome inner = editor.remove_undoably("x");
    // The place x came from no longer exists when it is restored, so it is put at the end of the
    // root and not lost.
    editor.remove("F");
    editor.restore(*inner.deletion);
    EXPECT_EQ(test::notation(*lesson.data), "root[a, b, x]");
}

TEST_F(LessonEditing, DeletingTheRootOrNothingAsksOrDoesNothing) {
    set_lesson("root[a]");
    const EditOutcome root = editor.remove("rootlesson");
    // Removing the root would mean a new lesson, so the editor only asks for the question to be
    // put and changes nothing itself.
    EXPECT_TRUE(root.ask_new_lesson);
    EXPECT_FALSE(root.changed);
    const EditOutcome nothing = editor.remove("");
    EXPECT_FALSE(nothing.ask_new_lesson);
    EXPECT_FALSE(nothing.changed);
    EXPECT_EQ(test::notation(*lesson.data), "root[a]");
    // Neither call wrote anything: set_lesson changes the tree in memory only, so the file would
    // exist only if an edit had saved it.
    EXPECT_FALSE(fs::exists(editor.lesson_file()));
}

TEST_F(LessonEditing, OnlyAnItemWithALabelIsOfferedForRenaming) {
    set_lesson("root[a, F[x]]");
    lesson::find_item(*lesson.data, "x")->set("label", "");
    // The root can be renamed like any item. An empty label, an empty selection and an id that is
    // not there all give nothing, so no rename dialog opens.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"a", "a"}, {"rootlesson", "root"}, {"x", std::nullopt}, {"", std::nullopt}, {"gone", std::nullopt}};
    for (const auto& [selection, label] : cases) EXPECT_EQ(editor.label_to_rename(selection), label) << selection;
}

TEST_F(LessonEditing, RenamingGivesEveryItemWithTheIdTheNewLabel) {
    // The id stands in the root, in F, and once more below the one in F. The first two are renamed
    // and the innermost is not, because the search does not go below a match.
    set_lesson("root[a, F[a[a], x]]");
    editor.rename("a", "Новое имя");
    EXPECT_EQ(root_children()[0].mapping().get("label"), models::Value("Новое имя"));
    models::Mapping& nested = lesson::children_of(item("F"))->front().mapping();
    EXPECT_EQ(nested.get("label"), models::Value("Новое имя"));
    EXPECT_EQ(lesson::children_of(nested)->front().mapping().get("label"), models::Value("a"))
        << "a renamed item's children are not searched";
    editor.rename("rootlesson", "Урок 5");
    EXPECT_EQ(lesson.data->front().mapping().get("label"), models::Value("Урок 5"));
    EXPECT_TRUE(stored_as_in_memory());
}

TEST_F(LessonEditing, ANewLessonHoldsOneEmptyRootEveryTime) {
    upload("a.png", "a");
    editor.add_folder();
    // Each round ends with an upload, so the next new lesson always has something to clear away; a
    // root shared between rounds would show that upload again.
    for (int round = 0; round < 3; ++round) {
        const EditOutcome outcome = editor.start_new_lesson();
        ASSERT_TRUE(outcome.notice);
        EXPECT_EQ(outcome.notice->text,
                  "Вы «Новый урок» он будет храниться в разделе «Мой урок» до тех пор пока вы не создадите новый");
        // The text is too long for one line of a toast.
        EXPECT_TRUE(outcome.notice->multi_line);
        ASSERT_EQ(lesson.data->size(), 1u);
        EXPECT_EQ(lesson.data->front(), lesson::my_lesson());
        EXPECT_TRUE(stored_as_in_memory());
        upload("b.png", "b");
    }
    EXPECT_TRUE(fs::exists(file("a.png"))) << "the old lesson's files wait for the clean-up";
}

TEST_F(LessonEditing, AMoveRefreshesParentsAndNamesTheFolderToOpen) {
    set_lesson("root[a, F[x], b]");
    // The neighbour above b is the folder F, so moving up means going into it, at its end. The
    // view is told to open F, or b would seem to have vanished.
    const EditOutcome into = editor.move("b", MoveDirection::up);
    EXPECT_EQ(test::notation(*lesson.data), "root[a, F[x, b]]");
    EXPECT_EQ(into.expand, "F");
    EXPECT_EQ(item("b").get("parent"), models::Value("F"));
    EXPECT_TRUE(stored_as_in_memory());
    // a is already the first in the root and has nowhere to go; the folder named is then the root
    // it lies in.
    const EditOutcome nowhere = editor.move("a", MoveDirection::up);
    EXPECT_EQ(nowhere.expand, "rootlesson");
    const EditOutcome nothing = editor.move("", MoveDirection::down);
    EXPECT_TRUE(nothing.changed) << "the view is refreshed all the same";
    EXPECT_TRUE(nothing.expand.empty());
}

// Files of this process cannot grow past a few bytes while it lives, as on a full
// disk; root is held back too. The program ignores the signal such a write raises.
class FileSizeLimit {
public:
    // The signal is silenced before the limit falls, because its default action ends the process.
    // Once it is ignored, a write past the limit simply fails with an error.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // one again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // In the opposite order of the constructor: the limit goes first, so no write can raise the
    // signal once it is no longer ignored.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    // A copy would restore the limit and the signal a second time, possibly in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previous_signal_)(int) = nullptr;
};

TEST_F(LessonEditing, AnEditTheLessonFileCannotTakeIsTakenBackAndToldAsAFailure) {
    products.cur_id = models::Value("r1");
    // The selections F, a and b, and the item pic, belong to the lesson that the loop below builds
    // anew before each edit.
    const std::vector<std::pair<const char*, std::function<EditOutcome()>>> edits{
        {"resource", [&] { return editor.add_resource(products, "F"); }},
        {"folder", [&] { return editor.add_folder(); }},
        {"note", [&] { return editor.add_text_note("a"); }},
        {"upload", [&] { return upload("новое.png", "png", "F"); }},
        {"rename", [&] { return editor.rename("a", "Другое имя"); }},
        {"move", [&] { return editor.move("b", MoveDirection::up); }},
        {"delete", [&] { return editor.remove("pic"); }},
        {"delete a folder", [&] { return editor.remove("F"); }},
        {"new lesson", [&] { return editor.start_new_lesson(); }},
    };
    for (const auto& [name, edit] : edits) {
        // A fresh start for each edit, so a failure in one does not spread to those after it.
        set_lesson("root[a, F[x], b]");
        ASSERT_TRUE(models::write_whole_file(file("pic.png"), "picture"));
        // An item with a real file, so that a failed deletion has a file to bring back as well as
        // an item.
        put_under_root(models::Mapping{{"id", "pic"}, {"label", "pic.png"}, {"url", file("pic.png")}, {"type", "image"}});
        // Saved while there is still room: the edit must fail on writing, and the earlier lesson
        // file has to be there to compare with.
        ASSERT_TRUE(lesson.save(editor.lesson_file()));
        const std::string shape = test::notation(*lesson.data);
        const std::set<std::string> files = folder_files();

        EditOutcome outcome;
        {
            // 16 bytes are too few for a lesson file but enough for the 3 bytes of "png" and for
            // an empty note. So the item's file is written, the saving of the tree after it fails,
            // and there is something to take back. The limit ends with this block, before the
            // checks and the next round's files.
            const FileSizeLimit full_disk(16);
            outcome = edit();
        }

        EXPECT_EQ(text_of(outcome.notice), "Произошла ошибка при сохранения файла") << name;
        EXPECT_EQ(outcome.notice ? outcome.notice->role : "", "negative") << name;
        // Counts as changed though the tree is the same in the end, since the browser may already
        // show the edit and has to be set right.
        EXPECT_TRUE(outcome.changed) << name << ": the view is shown the tree as it is again";
        EXPECT_TRUE(outcome.placed.empty()) << name;
        EXPECT_FALSE(outcome.placed_selected_silently) << name;
        EXPECT_EQ(test::notation(*lesson.data), shape) << name;
        // Shows two things at once: the edit was taken back in memory, and the failed save left
        // the earlier lesson file whole and not cut off at 16 bytes.
        EXPECT_TRUE(stored_as_in_memory()) << name;
        // A new upload or note file has to be removed again, and for the deletions pic.png must be
        // back or never have gone.
        EXPECT_EQ(folder_files(), files) << name << ": no file made or deleted";
    }
}

}  // namespace
