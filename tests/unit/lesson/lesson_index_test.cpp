/*
 * Checks that a search index over a lesson finds items by their label and by the visible text of
 * their notes, and keeps in step as items and files change. Typically a test writes notes into a
 * temporary lesson folder, passes the whole list of items to sync, then searches and compares the
 * ids of the hits. The folder and the index beside it belong to the fixture, so the fixture is
 * declared before any index opened on it. The last test works without an index: it checks how the
 * list of items is drawn from a lesson tree.
 */
#include "lesson/lesson_index.hpp"

#include "lesson/note_text.hpp"
#include "lesson/searched_items.hpp"
#include "lesson_fixture.hpp"
#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the answer, so a comparison with several expected ids has to sort first.
std::vector<std::string> ids(const search::SearchAnswer& answer) {
    std::vector<std::string> out;
    for (const auto& hit : answer.hits) out.push_back(hit.id);
    return out;
}

// Other hits are ignored here; where a test must rule them out it compares the whole list from ids
// instead.
bool finds(LessonIndex& index, const std::string& typed, const std::string& id) {
    const auto found = ids(index.search(typed));
    return std::find(found.begin(), found.end(), id) != found.end();
}

// A lesson folder with notes in it and the index beside it, as in the user's folder.
struct Lesson {
    // Must stay above index_folder, whose initialiser reads it: members are initialised in the
    // order they are declared.
    test::LessonFolder folder;
    fs::path index_folder = fs::path(folder.folders.program_directory) / "lesson_search";

    // The file is written at once, so the same id used twice in one lesson overwrites the first
    // note. The last field, the plain-text mark, stays empty, which leaves the content to be read
    // as HTML.
    [[nodiscard]] SearchedItem note(const std::string& id, const std::string& html, const std::string& label = "Текстовая заметка") const {
        const std::string file = folder.path(id + ".t");
        test::put_file(file, html);
        return {id, label, file, {}};
    }
    // Each call opens another index on the same folder, which is how a restart of the program is
    // imitated below.
    [[nodiscard]] LessonIndex index() const { return {index_folder, folder.folders.user_directory}; }
};

TEST(LessonIndex, FindsLabelsAndTheVisibleWordsOfNotesInAnyInflection) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    index.sync({
        {"resource1", "Равнодействующая сила", "", ""},
        lesson.note("note1", "<h2>План урока</h2><p>Измерим <b>скорость</b> тележки.</p>"
                             "<script>var маятник = 1;</script><p title=\"барометр\">Вопросы</p>"),
        lesson.note("note2", "<p>Лёд тает при нуле градусов.</p>"),
    });
    struct Case {
        std::string typed;
        std::vector<std::string> found;
    };
    // Expected ids stand in sorted order, since the hits are sorted before comparing. The query
    // "лед" must reach "Лёд", so ё and е count as one letter, while "тая" must not reach "тает".
    const std::vector<Case> cases{
        {"равнодействующей", {"resource1"}},
        {"скорости", {"note1"}},
        {"план", {"note1"}},
        {"лед", {"note2"}},
        {"тая", {}},
        {"маятник", {}},   // in a script
        {"барометр", {}},  // in an attribute
        {"заметка", {"note1", "note2"}},
    };
    for (const Case& c : cases) {
        auto found = ids(index.search(c.typed));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.typed;
    }
    const auto answer = index.search("скорость");
    ASSERT_EQ(answer.hits.size(), 1u);
    bool highlighted = false;
    // One matched part is enough, and its text must be the bare word, without the b tags that
    // surround it in the note.
    for (const auto& part : answer.hits[0].snippet) highlighted |= part.matched && part.text == "скорость";
    EXPECT_TRUE(highlighted);
}

TEST(LessonIndex, ASyncAddsRenamesAndRemovesWhatChanged) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    const SearchedItem note = lesson.note("note1", "<p>маятник</p>");
    index.sync({{"folder1", "Новая папка", "", ""}, note});
    EXPECT_TRUE(finds(index, "папка", "folder1"));

    index.sync({{"folder1", "Опыты с рычагом", "", ""}, note, {"picture1", "Барометр.png", "", ""}});
    EXPECT_FALSE(finds(index, "папка", "folder1"));
    EXPECT_TRUE(finds(index, "рычаг", "folder1"));
    EXPECT_TRUE(finds(index, "барометр", "picture1"));

    // The list given to sync is the complete state: folder1 and note1 are dropped because they are
    // absent from it, although the file of note1 is still on disk.
    index.sync({{"picture1", "Барометр.png", "", ""}});
    EXPECT_TRUE(index.search("рычаг").hits.empty());
    EXPECT_TRUE(index.search("маятник").hits.empty());
    EXPECT_TRUE(finds(index, "барометр", "picture1"));
}

TEST(LessonIndex, ANoteChangedOnDiskIsReadAgainAndAnUnchangedOneIsNot) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    const SearchedItem note = lesson.note("note1", "<p>маятник</p>");
    index.sync({note});
    // Taken before the file is overwritten, because writing would move the time on.
    const auto written = fs::last_write_time(note.note_url);

    // The same size and time of change: taken as the note already indexed.
    test::put_file(note.note_url, "<p>поршень</p>");
    fs::last_write_time(note.note_url, written);
    index.sync({note});
    EXPECT_TRUE(finds(index, "маятник", "note1"));

    // As an archive's unpacking leaves it: another text.
    test::put_file(note.note_url, "<p>воздух насоса</p>");
    // The new note has 32 bytes in UTF-8 against 21 before, so its size gives the change away even
    // if the clock shows the same time.
    index.sync({note});
    EXPECT_TRUE(index.search("маятник").hits.empty());
    EXPECT_TRUE(finds(index, "насос", "note1"));
}

TEST(LessonIndex, AnUpdateReadsTheSavedNoteAgain) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    const SearchedItem note = lesson.note("note1", "");
    index.sync({note});
    EXPECT_TRUE(index.search("равновесие").hits.empty());
    test::put_file(note.note_url, "<p>Условие равновесия рычага</p>");
    index.update(note);
    EXPECT_TRUE(finds(index, "равновесие", "note1"));
}

TEST(LessonIndex, AnUploadStillInPlainTextIsReadAsItStands) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    // Read as HTML, "<b" would open a tag that never closes and swallow the words after it.
    // Finding "фюзис" therefore shows that the text was not parsed.
    const std::string text = "a<b фюзис\nвторая строка";
    SearchedItem marked = lesson.note("upload1", text, "заметки.txt");
    models::Mapping mark;
    mark_plain_text(mark, text);
    marked.plain_text_mark = mark.get(std::string(plain_text_key)).as_text();
    // Edited since: the mark no longer fits, the file is the editor's HTML.
    SearchedItem edited = lesson.note("upload2", text, "другие.txt");
    // Both files hold the same text, so the altered mark alone decides that upload2 is parsed as
    // HTML and its words are lost.
    edited.plain_text_mark = marked.plain_text_mark + "x";
    index.sync({marked, edited});
    EXPECT_EQ(ids(index.search("фюзис")), std::vector<std::string>{"upload1"});
    EXPECT_EQ(ids(index.search("вторая")), std::vector<std::string>{"upload1"});
}

TEST(LessonIndex, OnlyNotesInsideTheLessonFolderAreRead) {
    const Lesson lesson;
    const std::string outside = (lesson.folder.temp.path() / "secret.t").string();
    test::put_file(outside, "<p>пароль</p>");
    LessonIndex index = lesson.index();
    // The path of "climbing" begins with the lesson folder and leaves it through "..", so
    // comparing the beginning of the path would not be enough. A note that is refused or missing
    // still keeps its item findable by label.
    index.sync({
        {"away", "Заметка извне", outside, ""},
        {"climbing", "Заметка с подъёмом", lesson.folder.folders.user_directory + "/../secret.t", ""},
        {"missing", "Пропавшая заметка", lesson.folder.path("gone.t"), ""},
    });
    EXPECT_TRUE(index.search("пароль").hits.empty());
    // "climbing" also has "Заметка" in its label but lacks "извне", so a hit must hold both words.
    EXPECT_EQ(ids(index.search("заметка извне")), std::vector<std::string>{"away"});
    EXPECT_EQ(ids(index.search("пропавшая")), std::vector<std::string>{"missing"});
}

TEST(LessonIndex, NotesTooLargeOrTooDeepGiveTheirLabelOnly) {
    const Lesson lesson;
    std::string deep;
    // The word lies beneath 3000 unclosed levels, out of reach unless the parser goes all the way
    // down.
    for (int i = 0; i < 3000; ++i) deep += "<div>";
    deep += "маятник";
    // The word comes first and the padding after it, so a note cut off at the limit would still be
    // found; the test demands that none of it is indexed.
    std::string large = "<p>маятник</p>" + std::string(largest_note, ' ');
    LessonIndex index = lesson.index();
    index.sync({lesson.note("deep", deep, "Глубокая"), lesson.note("large", large, "Большая")});
    EXPECT_TRUE(index.search("маятник").hits.empty());
    EXPECT_EQ(ids(index.search("глубокая")), std::vector<std::string>{"deep"});
    EXPECT_EQ(ids(index.search("большая")), std::vector<std::string>{"large"});
}

TEST(LessonIndex, ASpellingIsSuggestedOnlyWhileAnItemHoldsTheWord) {
    const Lesson lesson;
    LessonIndex index = lesson.index();
    const SearchedItem note = lesson.note("note1", "<p>равнодействующая</p>");
    index.sync({note, {"other", "Другая", "", ""}});
    // The typed word differs by one letter, ш for щ.
    EXPECT_EQ(index.search("равнодействуюшая").suggestion, "равнодействующая");
    // Only the item leaves the list, its file stays, so suggestions have to follow the indexed
    // items.
    index.sync({{"other", "Другая", "", ""}});
    EXPECT_EQ(index.search("равнодействуюшая").suggestion, "");
}

TEST(LessonIndex, TheIndexOutlivesTheProgramAndADamagedOneIsRebuilt) {
    const Lesson lesson;
    const std::vector<SearchedItem> items{lesson.note("note1", "<p>маятник</p>")};
    {
        // The inner block closes this index before the next one opens the same folder.
        LessonIndex index = lesson.index();
        index.sync(items);
    }
    {
        LessonIndex index = lesson.index();
        // No sync comes before this search, so the hit can only come from what was stored on disk.
        EXPECT_TRUE(finds(index, "маятник", "note1"));
    }
    for (const auto& entry : fs::directory_iterator(lesson.index_folder))
        if (entry.is_regular_file()) test::put_file(entry.path(), "испорчено");
    // Capture starts before the index is opened, so that a message logged during opening is not
    // missed.
    test::LogCapture log;
    LessonIndex index = lesson.index();
    EXPECT_TRUE(index.is_open());
    // The items are passed again because the damaged files no longer hold them.
    index.sync(items);
    EXPECT_TRUE(finds(index, "маятник", "note1"));
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("строится заново") != std::string::npos; }));
}

TEST(LessonIndex, AFolderThatIsNoLessonIndexIsNotTrusted) {
    const Lesson lesson;
    fs::create_directories(lesson.index_folder);
    test::put_file(lesson.index_folder / "notes.txt", "чужой файл");
    LessonIndex index = lesson.index();
    ASSERT_TRUE(index.is_open());
    index.sync({{"item", "Маятник", "", ""}});
    EXPECT_TRUE(finds(index, "маятник", "item"));
    // The folder is taken over for the index, and the foreign file in it is deleted.
    EXPECT_FALSE(fs::exists(lesson.index_folder / "notes.txt"));
}

TEST(SearchedItems, EveryItemOnceWithTheNoteOfTextItemsOnly) {
    models::List lesson{test::folder("rootlesson", {
                            test::item("a", "resource", "/resources/a.html"),
                            test::folder("f", {test::item("n", "text", "/home/u/n.t"), test::item("a", "image", "/x.png")}),
                        })};
    const auto items = searched_items(lesson);
    std::vector<std::string> found;
    for (const auto& item : items) found.push_back(item.id + ":" + item.note_url);
    // A folder comes before its contents. The second "a", an image inside "f", is skipped because
    // the id was already met, and the first has an empty note path because its type is not text.
    EXPECT_EQ(found, (std::vector<std::string>{"rootlesson:", "a:", "f:", "n:/home/u/n.t"}));
    EXPECT_EQ(searched_item(lesson, "n")->label, "n");
    EXPECT_FALSE(searched_item(lesson, "gone"));
}

}  // namespace
}  // namespace kestrova::lesson
