/*
 * Drives a real main page over a recording socket and checks what the lesson viewer shows, sends
 * to the browser and writes to disk. A test puts files into the user directory and items into the
 * lesson root in memory, builds and connects the page, shows an item by id and then looks at the
 * views, the messages and the files. A note with markup makes a round trip: the viewer sends a
 * cleaning script, the test answers in the browser's place, and only then does the editor take the
 * text and save changes. Later tests save the lesson first, to check the clean-up of its folder at
 * the page build; the last needs no page and checks the progress text of archives.
 */
#include "ui/lesson/lesson_viewer.hpp"

#include "lesson/note_text.hpp"
#include "models/whole_file.hpp"
#include "ui/lesson/lesson_archive_dialogs.hpp"
#include "ui/shared/page_scripts.hpp"

#include "log_capture.hpp"
#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;
using testing::MainPageFixture;
using toolkit::Json;
using toolkit::PageTransport;

// The product beside the lesson, one topic with one resource. The tests below show items of the
// lesson, so this tree only lets the page be built.
constexpr std::string_view product_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"}]}
])";

// GoogleTest makes a new object for each test, so state, loop, page and socket start afresh each
// time and no message or item carries over.
struct LessonViewerTest : ::testing::Test, MainPageFixture {
    LessonViewerTest() : MainPageFixture(product_tree) {}

    // The same path serves to write a file and to name it as an item's url, so both sides agree on
    // where it lies.
    std::string file(const std::string& name) const { return state.run.user_directory + "/" + name; }

    // Goes through JSON text and the models' parser, so an item has the value types of a parsed
    // tree. The label is the id in guillemets, n1 giving «n1», which lets a test tell the label
    // from the id.
    static models::Value item(const std::string& id, const std::string& type, const std::string& url) {
        return testing::parsed(Json({{"id", id},
                                     {"label", "«" + id + "»"},
                                     {"url", url},
                                     {"type", type},
                                     {"parent", "rootlesson"},
                                     {"icon", "description"}})
                                   .dump());
    }

    // The lesson root with these children, in memory.
    void lesson_of(std::vector<models::Value> children) {
        // The first entry is the root that make_state() pushed. Its list of children is replaced,
        // not added to.
        models::Mapping& root = state.documents.lesson.data->front().mapping();
        models::List list;
        for (auto& child : children) list.push_back(std::move(child));
        root.set("children", models::Value(std::move(list)));
    }

    // The load runs inside a page handler and the loop is settled before this returns, so its
    // messages are already in the socket for the next line of a test.
    void show(const std::string& id) {
        in_handler([this, id] { ui->lesson_viewer.load(id); });
    }

    // The requests to clean a note that the page has not answered yet.
    std::vector<Json> cleanings() const {
        // Picks the scripts whose code contains the cleaning function. The socket keeps what was
        // sent, so the list grows with each note shown and back() is the latest request.
        std::vector<Json> out;
        for (const Json& message : socket->of_type("js"))
            if (message["code"].get<std::string>().find(scripts::clean_note_js) != std::string::npos)
                out.push_back(message);
        return out;
    }
    // Plays the browser: the request number goes back unchanged, which ties the value to the
    // script that asked for it. Settling then lets the waiting load put the note into the editor.
    void answer(const Json& request, const Json& value) {
        PageTransport::receive(*page,
                               Json({{"type", "js_result"}, {"request", request["request"]}, {"value", value}}).dump());
        settle();
    }
    // Sends the whole new HTML, as the editor does on each change. The event goes straight to the
    // page whether the editor is visible, read-only or neither, which the tests use for changes
    // that come at the wrong time.
    void type_into_editor(const std::string& html) {
        event(ui->views.editor, "update:modelValue", Json::array({html}));
        settle();
    }
    // The source of the resource frame, or empty when none is in htmlB.
    [[nodiscard]] std::string frame_source() const {
        for (auto* child : ui->views.frame_holder.children())
            if (child->prop("id") == "center_iframe") return child->prop("src").get<std::string>();
        return {};
    }
    std::string editor_value() const { return toolkit::text_of(ui->views.editor.prop("modelValue")); }
    // In the order sent and counted from the end of build_and_connect(), which clears the socket;
    // toasts of the build itself are not among them.
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const Json& toast : socket->of_type("notify")) out.push_back(toast["text"].get<std::string>());
        return out;
    }
};

TEST_F(LessonViewerTest, ANoteReachesTheEditorOnlyAsThePageCleanedIt) {
    // The onerror attribute would run a script if this markup became part of the page as it
    // stands.
    ASSERT_TRUE(models::write_whole_file(file("n1.t"), "<p>раз</p><img src=x onerror=alert(1)>").ok());
    lesson_of({item("n1", "text", file("n1.t"))});
    build_and_connect();
    show("n1");

    const auto asked = cleanings();
    ASSERT_EQ(asked.size(), 1u);
    // The raw note does travel to the page, but as data within the script's code, where the
    // cleaning function can work on it before it is shown.
    EXPECT_NE(asked[0]["code"].get<std::string>().find("onerror=alert(1)"), std::string::npos);
    EXPECT_FALSE(ui->views.editor.visible()) << "nothing is shown before the page has cleaned it";
    // Typed before the cleaned note is in the editor: belongs to no note.
    type_into_editor("<p>раньше времени</p>");
    // The file still holds the raw note: neither the cleaning request nor the early change has
    // written to it.
    EXPECT_EQ(*models::read_whole_file(file("n1.t")), "<p>раз</p><img src=x onerror=alert(1)>");

    // Stands for the result of the cleaning, with the attributes of the image gone. The editor
    // must show this answer and not the text of the file.
    answer(asked[0], "<p>раз</p><img>");
    EXPECT_TRUE(ui->views.editor.visible());
    EXPECT_EQ(editor_value(), "<p>раз</p><img>");
    EXPECT_EQ(ui->views.editor.prop("readonly"), false);
    // Updates carry the properties of elements, so the raw note in one of them would get round the
    // cleaning.
    for (const Json& update : socket->of_type("update"))
        EXPECT_EQ(update.dump().find("onerror"), std::string::npos) << "the raw note went to the page as an element";
    EXPECT_EQ(state.documents.lesson.cur_id.as_text(), "n1");
    EXPECT_EQ(state.documents.lesson.name_cur.as_text(), "«n1»");
}

// Three files show where a change lands: each step types into the one editor, and the check at the
// end finds each text in its own file or nowhere.
TEST_F(LessonViewerTest, EachChangeIsWrittenWholeIntoTheNoteShownAndNowhereElse) {
    ASSERT_TRUE(models::write_whole_file(file("n1.t"), "<p>один</p>").ok());
    ASSERT_TRUE(models::write_whole_file(file("n2.t"), "<p>два</p>").ok());
    ASSERT_TRUE(models::write_whole_file(file("pic.png"), "PNG").ok());
    lesson_of(
        {item("n1", "text", file("n1.t")), item("n2", "text", file("n2.t")), item("pic", "image", file("pic.png"))});
    build_and_connect();

    show("n1");
    answer(cleanings().back(), "<p>один</p>");
    type_into_editor("<p>один и ещё</p>");
    EXPECT_EQ(*models::read_whole_file(file("n1.t")), "<p>один и ещё</p>");

    // Another note is being made ready: a late change of the first writes nowhere.
    show("n2");
    // Between show() and answer() the editor belongs to no note: n1 has been left and n2 is not in
    // it yet. Written to n1 this text would replace its last change, written to n2 it would wipe a
    // note nobody has seen.
    type_into_editor("<p>опоздавшее</p>");
    answer(cleanings().back(), "<p>два</p>");
    type_into_editor("<p>два и ещё</p>");
    // The picture shown: the editor's changes write nothing, the picture least of all.
    show("pic");
    type_into_editor("<p>поверх картинки</p>");

    EXPECT_EQ(*models::read_whole_file(file("n1.t")), "<p>один и ещё</p>");
    EXPECT_EQ(*models::read_whole_file(file("n2.t")), "<p>два и ещё</p>");
    EXPECT_EQ(*models::read_whole_file(file("pic.png")), "PNG");
    EXPECT_TRUE(ui->views.picture.visible());
    EXPECT_FALSE(ui->views.editor.visible());
    // Written whole: nothing left beside the notes.
    for (const auto& entry : fs::directory_iterator(state.run.user_directory))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// One note the viewer must refuse. The name becomes the end of the test's name, and toast is a
// fragment to be found in the message, not the whole of it.
struct RefusedNote {
    const char* name;
    // Written to disk in each case and compared byte for byte afterwards.
    std::string content;  // none written when empty and missing is true
    bool outside;         // the item's url names a file outside the lesson folder
    const char* toast;
};

// The fixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in Test a second time.
struct RefusedNoteTest : LessonViewerTest, ::testing::WithParamInterface<RefusedNote> {};

// A note that is not shown as text gives an empty editor that takes nothing, a toast,
// and the file as it was.
TEST_P(RefusedNoteTest, GivesAnEmptyReadOnlyEditorAndKeepsTheFile) {
    const RefusedNote& note = GetParam();
    // The outside case names its file by way of the lesson folder: my_lesson/../elsewhere.t is
    // elsewhere.t one level up. Its url begins with the lesson folder, so a comparison of the
    // beginnings alone would let it through.
    const std::string path = note.outside ? folder.path().string() + "/elsewhere.t" : file("n1.t");
    ASSERT_TRUE(models::write_whole_file(path, note.content).ok());
    lesson_of({item("n1", "text", note.outside ? state.run.user_directory + "/../elsewhere.t" : path)});
    build_and_connect();
    show("n1");
    EXPECT_TRUE(cleanings().empty()) << "not even offered to the page";
    EXPECT_TRUE(ui->views.editor.visible());
    EXPECT_EQ(editor_value(), "");
    EXPECT_EQ(ui->views.editor.prop("readonly"), true);

    // A read-only editor sends no change; one that came anyway writes nothing.
    type_into_editor("<p>затирает</p>");
    EXPECT_EQ(*models::read_whole_file(path), note.content);
    // One toast in all: showing the note gives it, and the change typed afterwards adds none.
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_NE(toasts()[0].find(note.toast), std::string::npos) << toasts()[0];
}

// The first text has bytes that cannot occur in UTF-8 and a lead byte without its continuation.
// The second has the right shape for three bytes but encodes a surrogate, which UTF-8 forbids, so
// a check of the shape alone would pass it.
INSTANTIATE_TEST_SUITE_P(Notes, RefusedNoteTest,
                         ::testing::Values(RefusedNote{"NotUtf8", std::string("<p>\xff\xfe\xc3\x28</p>"), false,
                                                       "UTF-8"},
                                           RefusedNote{"Surrogate", std::string("\xed\xa0\x80"), false, "UTF-8"},
                                           RefusedNote{"OutsideTheFolder", "<p>чужое</p>", true, "вне папки урока"}),
                         [](const auto& named) { return std::string(named.param.name); });

// The file is there as soon as the note is shown, before the page has answered. An empty note is
// sent for cleaning too, and until the answer comes the editor would save nothing.
TEST_F(LessonViewerTest, AMissingNoteIsMadeEmptyAndShownEmpty) {
    lesson_of({item("n1", "text", file("n1.t"))});
    build_and_connect();
    show("n1");
    ASSERT_TRUE(fs::exists(file("n1.t")));
    EXPECT_EQ(*models::read_whole_file(file("n1.t")), "");
    answer(cleanings().back(), "");
    type_into_editor("<p>первые слова</p>");
    EXPECT_EQ(*models::read_whole_file(file("n1.t")), "<p>первые слова</p>");
}

// An uploaded plain text is shown character for character and its file is left as
// it is; once the editor has written it, it is the editor's HTML and read as such.
TEST_F(LessonViewerTest, AnUploadedTextIsShownAsTextUntilTheEditorWritesIt) {
    // Read as HTML, the part from the first angle bracket on could be taken for a tag and the line
    // break would collapse into a space.
    const std::string text = "Сравните: m1<m2 и m2>m3\nвторая строка";
    ASSERT_TRUE(models::write_whole_file(file("неравенство.txt"), text).ok());
    models::Value uploaded = item("t1", "text", file("неравенство.txt"));
    // The mark sits on the item and not in the file, so it has to be set before the item is moved
    // into the lesson.
    lesson::mark_plain_text(uploaded.mapping(), text);
    lesson_of({std::move(uploaded), item("n1", "text", file("n1.t"))});
    build_and_connect();

    show("t1");
    EXPECT_TRUE(cleanings().empty()) << "escaped text holds no markup to clean";
    EXPECT_TRUE(ui->views.editor.visible());
    // Each line becomes a div of its own and the angle brackets become entities, so m1<m2 reads
    // the same in the editor as in the file.
    EXPECT_EQ(editor_value(), "<div>Сравните: m1&lt;m2 и m2&gt;m3</div><div>вторая строка</div>");
    EXPECT_EQ(ui->views.editor.prop("readonly"), false);
    // Going to another note and back makes the viewer load t1 anew, which shows that neither
    // showing nor leaving it writes the escaped form into the file.
    show("n1");
    show("t1");
    EXPECT_EQ(*models::read_whole_file(file("неравенство.txt")), text) << "shown, not edited: untouched";

    type_into_editor("<div>Сравните: m1&lt;m2 и m2&gt;m3!</div><div>вторая строка</div>");
    show("n1");
    show("t1");
    // Showing n1 has asked for cleanings as well, so a list that is not empty proves little by
    // itself. The last request is the one of t1, and its code must hold the edited text with the
    // entities as typed.
    const auto asked = cleanings();
    ASSERT_FALSE(asked.empty()) << "edited, it is HTML now and goes through the cleaning";
    EXPECT_NE(asked.back()["code"].get<std::string>().find("m1&lt;m2 и m2&gt;m3!"), std::string::npos);
}

// The page's link takes no message beyond a limit: a larger note is refused with a
// toast when shown, and a change that makes it larger is not saved, with a toast.
TEST_F(LessonViewerTest, ANoteTooLargeForThePageIsRefusedAloud) {
    // The tags add 7 bytes to a text that fills the limit, so the note is just over it.
    const std::string large = "<p>" + std::string(lesson::largest_note, 'x') + "</p>";
    ASSERT_TRUE(models::write_whole_file(file("n1.t"), large).ok());
    ASSERT_TRUE(models::write_whole_file(file("n2.t"), "<p>два</p>").ok());
    lesson_of({item("n1", "text", file("n1.t")), item("n2", "text", file("n2.t"))});
    build_and_connect();

    show("n1");
    EXPECT_TRUE(cleanings().empty());
    EXPECT_EQ(editor_value(), "");
    EXPECT_EQ(ui->views.editor.prop("readonly"), true);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0], "Заметка больше 12 МиБ и не показана");

    show("n2");
    answer(cleanings().back(), "<p>два</p>");
    // Two changes in a row are too large. The first gives the toast, the second stays silent, and
    // the file keeps the last text that fitted.
    type_into_editor(large);
    type_into_editor(large + "ещё");
    EXPECT_EQ(*models::read_whole_file(file("n2.t")), "<p>два</p>");
    ASSERT_EQ(toasts().size(), 2u) << "one toast, not one per key typed";
    // Compares only the beginning, as rfind() from position 0 can match nowhere else; the message
    // may go on after it.
    EXPECT_EQ(toasts()[1].rfind("Заметка больше 12 МиБ и не сохранена", 0), 0u) << toasts()[1];
    // Smaller again: saved; larger once more: said once more.
    type_into_editor("<p>два и меньше</p>");
    EXPECT_EQ(*models::read_whole_file(file("n2.t")), "<p>два и меньше</p>");
    // The save in between has ended the silence, so this change is announced again: one toast from
    // n1 and two from n2 make three.
    type_into_editor(large);
    EXPECT_EQ(toasts().size(), 3u);
}

// An item outside the lesson folder still opens the view of its type, but with an empty source, so
// the page never gets an address for that file.
TEST_F(LessonViewerTest, MediaComeThroughTheMediaRouteAndOnlyFromTheLessonFolder) {
    lesson_of({item("pic", "image", file("фото 1.png")), item("clip", "video", file("clip.webm")),
               item("sound", "audio", file("sound.wav")), item("far", "image", "/etc/hostname")});
    build_and_connect();
    // Only the file name follows the route, percent-encoded as UTF-8: the space becomes %20 and
    // each Cyrillic letter two bytes. The pointers go into ui, so the table can be made only after
    // the build.
    const std::vector<std::tuple<std::string, toolkit::Element*, std::string>> cases = {
        {"pic", &ui->views.picture, "/_media/%D1%84%D0%BE%D1%82%D0%BE%201.png"},
        {"clip", &ui->views.video, "/_media/clip.webm"},
        {"sound", &ui->views.audio, "/_media/sound.wav"},
        {"far", &ui->views.picture, ""},
    };
    for (const auto& [id, view, source] : cases) {
        show(id);
        EXPECT_TRUE(view->visible()) << id;
        EXPECT_EQ(view->prop("src"), source) << id;
        // Exactly one of the six views may be visible; a view left over from the round before
        // would fail here.
        for (toolkit::Element* other : {&ui->views.picture, &ui->views.video, &ui->views.audio, &ui->views.editor,
                                        &ui->views.cards, &ui->views.frame_holder})
            if (other != view) {
                EXPECT_FALSE(other->visible()) << id;
            }
        EXPECT_NE(scripts().back().find("pause"), std::string::npos) << "the players are paused";
    }
}

// One child for each type the cards tell apart, and one of a type they don't know, so that the
// list of looks checks pictures, icons and order at once.
TEST_F(LessonViewerTest, AFolderShowsACardPerChildInOrderAndACardShowsItsChild) {
    lesson_of({item("res", "resource", "/resources/intro/what.html"), item("pic", "image", file("a.png")),
               item("clip", "video", file("b.webm")), item("sound", "audio", file("c.wav")),
               item("note", "text", file("d.t")), item("sub", "folder", ""), item("odd", "table", "")});
    build_and_connect();
    show("rootlesson");
    ASSERT_TRUE(ui->views.cards.visible());
    const auto cards = ui->views.cards.children();
    ASSERT_EQ(cards.size(), 7u);
    std::vector<std::string> looks;
    for (toolkit::Element* card : cards) {
        for (toolkit::Element* element : testing::descendants(*card)) {
            if (element->tag() == "q-img") looks.push_back(toolkit::text_of(element->prop("src")));
            // Only an icon placed directly in a card counts as its look; icons deeper inside are
            // passed over.
            if (element->tag() == "q-icon" && element->parent()->tag() == "q-card")
                looks.push_back(toolkit::text_of(element->prop("name")));
        }
    }
    // The resource gets a picture at its own address with html replaced by jpg, on the port 8123
    // that make_state() sets. The others get the icon of their type, and the unknown type table
    // falls back to that of a folder.
    EXPECT_EQ(looks, (std::vector<std::string>{"http://localhost:8123/resources/intro/what.jpg", "landscape",
                                               "smart_display", "music_note", "notes", "folder_open", "folder_open"}));

    // cards[1] belongs to pic, the second child. The click has to move the current item, the
    // selection in the lesson tree and the visible view together.
    event(*cards[1], "click");
    settle();
    EXPECT_EQ(state.documents.lesson.cur_id.as_text(), "pic");
    EXPECT_EQ(ui->tree_tabs.lesson_tree.prop("selected"), "pic");
    EXPECT_TRUE(ui->views.picture.visible());
    EXPECT_FALSE(ui->views.cards.visible());
}

// Addresses a lesson file or archive from elsewhere may give a resource item: each
// would end "http://localhost:8123" + url at another server, or outside "/resources/".
const std::vector<std::string> refused_resource_urls = {
    "@localhost:8181/x",
    "@127.0.0.1:8181/resources/a.html",
    ":8181/x",
    "1/x",
    "http://localhost:8181/x",
    "//localhost:8181/x",
    "/resources//localhost:8181/x",
    "/resources\\..\\x",
    "\\\\localhost:8181/x",
    "/resources/%2e%2e/%2e%2e/x",
    "/resources/%2E%2E/x",
    "/resources/../x",
    "/resources/.\t./x",
    "/resources/a%2fb.html",
    "//user@localhost:8181/resources/a.html",
    "/resourcesx/a.html",
    "/resources/",
    "/other/a.html",
    "",
};

// The page's messages so far as text, to look for an address in.
std::string all_sent(const toolkit::testing::RecordingSocket& socket) {
    std::string text;
    for (const Json& message : socket.sent) text += message.dump();
    return text;
}

TEST_F(LessonViewerTest, AResourceAddressOutsideTheResourcesIsShownAsMissingAndNeverReachesThePage) {
    std::vector<models::Value> children;
    for (std::size_t i = 0; i < refused_resource_urls.size(); ++i)
        children.push_back(item("bad" + std::to_string(i), "resource", refused_resource_urls[i]));
    lesson_of(std::move(children));
    build_and_connect();
    for (std::size_t i = 0; i < refused_resource_urls.size(); ++i) {
        const std::string id = "bad" + std::to_string(i);
        // Cleared for each address, so that a find below speaks of this item alone.
        socket->sent.clear();
        show(id);
        EXPECT_TRUE(ui->views.frame_holder.visible()) << refused_resource_urls[i];
        // The address of a missing resource is built from the item's id only: bad0 gives
        // /resources/#/bad0, with nothing of the refused url in it.
        EXPECT_EQ(frame_source(), "http://localhost:8123/resources/#/" + id) << refused_resource_urls[i];
        // As the messages write it, without its quotes; the missing page's own
        // address holds the text of two of them.
        const std::string written = Json(refused_resource_urls[i]).dump();
        if (refused_resource_urls[i].empty() || refused_resource_urls[i] == "/resources/") continue;
        EXPECT_EQ(all_sent(*socket).find(written.substr(1, written.size() - 2)), std::string::npos)
            << refused_resource_urls[i];
    }

    // The folder's cards: no thumbnail from such an address, the icon of a missing one.
    socket->sent.clear();
    // The cards are made by another path than the frame, so the same addresses are tried there
    // too.
    show("rootlesson");
    ASSERT_EQ(ui->views.cards.children().size(), refused_resource_urls.size());
    for (toolkit::Element* card : ui->views.cards.children())
        for (toolkit::Element* element : testing::descendants(*card)) EXPECT_NE(element->tag(), "q-img");
}

// The path is percent-encoded, a query stays as it is, and the id follows behind #/. An address
// that is already plain must come out unchanged.
TEST_F(LessonViewerTest, AResourceUnderTheResourcesIsShownAtTheAddressTheBrowserWouldAskFor) {
    lesson_of({item("plain", "resource", "/resources/intro/what.html"),
               item("russian", "resource", "/resources/физика/урок 1.html"),
               item("asked", "resource", "/resources/intro/what.html?step=2")});
    build_and_connect();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "/resources/intro/what.html"},
        {"russian", "/resources/%D1%84%D0%B8%D0%B7%D0%B8%D0%BA%D0%B0/%D1%83%D1%80%D0%BE%D0%BA%201.html"},
        {"asked", "/resources/intro/what.html?step=2"},
    };
    for (const auto& [id, path] : cases) {
        show(id);
        EXPECT_EQ(frame_source(), "http://localhost:8123" + path + "#/" + id);
    }
    show("rootlesson");
    const auto cards = ui->views.cards.children();
    ASSERT_EQ(cards.size(), 3u);
    std::vector<std::string> pictures;
    for (toolkit::Element* card : cards)
        for (toolkit::Element* element : testing::descendants(*card))
            if (element->tag() == "q-img") pictures.push_back(toolkit::text_of(element->prop("src")));
    // The second child's picture: the encoded path is kept and only the ending changes from html
    // to jpg.
    EXPECT_EQ(pictures[1], "http://localhost:8123/resources/%D1%84%D0%B8%D0%B7%D0%B8%D0%BA%D0%B0/%D1%83%D1%80%D0%BE%D0%BA%201.jpg");
}

// The clean-up of the lesson folder at the page build.
struct LessonFolderAtBuildTest : LessonViewerTest {
    // Saves the children to the lesson file and then empties the root in memory, so whatever a
    // test finds there after build() was read from the file. A failed assertion leaves only this
    // helper, not the test that called it.
    void write_lesson(std::vector<models::Value> children) {
        lesson_of(std::move(children));
        ASSERT_TRUE(state.documents.lesson.save(state.run.lesson_file()));
        state.documents.lesson.data->front().mapping().set("children", models::Value(models::List()));
    }
    // Bare names in a set, so a test can compare the whole folder at once whatever order the
    // directory gives.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(state.run.user_directory)) out.insert(entry.path().filename());
        return out;
    }
};

// Works both ways. stray.png and stray.t go because no item names them, and the item gone leaves
// the tree because its file is missing. README stays although no item names it.
TEST_F(LessonFolderAtBuildTest, FilesNoItemNamesGoAndItemsWithoutTheirFileGo) {
    for (const char* name : {"kept.png", "stray.png", "stray.t", "README"})
        ASSERT_TRUE(models::write_whole_file(file(name), "x").ok());
    write_lesson({item("kept", "image", file("kept.png")), item("gone", "image", file("gone.png"))});
    build();
    EXPECT_EQ(files(), (std::set<std::string>{"my_lesson.m", "kept.png", "README"}));
    const auto& children = state.documents.lesson.data->front().mapping().get("children").list();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].mapping().get("id").as_text(), "kept");
}

// Two of the three addresses are refused, so the log gives the number 2. The addresses themselves
// stay out of it, which the search for 8181 checks in each line.
TEST_F(LessonFolderAtBuildTest, RefusedResourceAddressesAreNamedInTheLogAndKeptInTheFile) {
    write_lesson({item("bad", "resource", "@localhost:8181/x"), item("odd", "resource", "/resources/%2e%2e/x"),
                  item("good", "resource", "/resources/intro/what.html")});
    // Read before the build, to prove afterwards that the file is the same byte for byte.
    const auto written = models::read_whole_file(state.run.lesson_file());
    ASSERT_TRUE(written.ok());
    test::LogCapture log;
    build();
    const auto lines = log.lines();
    const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Ресурсов урока с адресом вне папки ресурсов: 2") != std::string::npos;
    });
    EXPECT_NE(warning, lines.end()) << ::testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_EQ(line.find("8181"), std::string::npos) << line;
    // The teacher's file is not rewritten for this, nor its items changed in memory.
    EXPECT_EQ(*models::read_whole_file(state.run.lesson_file()), *written);
    const auto& children = state.documents.lesson.data->front().mapping().get("children").list();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].mapping().get("url").as_text(), "@localhost:8181/x");
}

// Goes through four page builds over one folder. While a damaged lesson file lies there, files
// that no item names must stay, since that file may be the only record of them.
TEST_F(LessonFolderAtBuildTest, ADamagedLessonFileDeletesNothingThenOrLater) {
    for (const char* name : {"pic.png", "n1.t"}) ASSERT_TRUE(models::write_whole_file(file(name), "x").ok());
    ASSERT_TRUE(models::write_whole_file(state.run.lesson_file(), "not a lesson").ok());
    build();
    std::set<std::string> after = files();
    EXPECT_TRUE(after.contains("pic.png") && after.contains("n1.t"));
    // The three are pic.png, n1.t and the damaged file under its new name; my_lesson.m itself is
    // gone.
    EXPECT_EQ(after.size(), 3u) << "the damaged file is kept aside";

    // A page build without a lesson file: the tree in memory names nothing.
    page = std::make_shared<toolkit::Page>(loop, "main");
    build();
    EXPECT_EQ(files(), after);

    // An edit writes a new lesson file: the damaged one beside it may still name the
    // old files, which stay while it is there.
    write_lesson({});
    page = std::make_shared<toolkit::Page>(loop, "main");
    build();
    after.insert("my_lesson.m");
    EXPECT_EQ(files(), after);

    // The damaged file removed by hand: the next build tidies up.
    for (const std::string& name : after)
        if (name.starts_with("my_lesson.m.damaged-")) fs::remove(file(name));
    page = std::make_shared<toolkit::Page>(loop, "main");
    build();
    EXPECT_EQ(files(), (std::set<std::string>{"my_lesson.m"}));
}

// The item's url lies in a folder of another account. The viewer goes by the file name alone and
// finds pic.png in this user directory, so the clean-up must keep both the item and the file.
TEST_F(LessonFolderAtBuildTest, ALessonMadeUnderAnotherAccountShowsItsFilesHere) {
    ASSERT_TRUE(models::write_whole_file(file("pic.png"), "x").ok());
    write_lesson({item("pic", "image", "/home/olga/kestrova/physics7/my_lesson/pic.png")});
    build_and_connect();
    show("pic");
    EXPECT_EQ(ui->views.picture.prop("src"), "/_media/pic.png");
    EXPECT_TRUE(fs::exists(file("pic.png")));
}

// The numbers of progress are, in order, files done, files in all, bytes done and bytes in all, as
// the expected texts show.
struct ProgressCase {
    archive::ArchiveProgress progress;
    const char* text;
    double share;
};

TEST(ArchiveProgressText, ShowsFilesAndMegabytes) {
    // The share goes by bytes where their total is known: 3.5 of 7 MB gives 0.5 although only 1 of
    // 4 files is done. With a total of 0 bytes it goes by files, 2 of 4 giving 0.5. It stops at
    // 1.0 when 11 of 10 MB are packed, while the text shows the numbers as they are. Without any
    // files the text is empty.
    const std::vector<ProgressCase> cases = {
        {{}, "", 0.0},
        {{0, 3, 0, 0}, "0 из 3 файлов, 0,0 из 0,0 МБ", 0.0},
        {{1, 4, 3 * 1024 * 1024 + 512 * 1024, 7 * 1024 * 1024}, "1 из 4 файлов, 3,5 из 7,0 МБ", 0.5},
        {{2, 4, 0, 0}, "2 из 4 файлов, 0,0 из 0,0 МБ", 0.5},
        // A file that grew while it was packed.
        {{4, 4, 11 * 1024 * 1024, 10 * 1024 * 1024}, "4 из 4 файлов, 11,0 из 10,0 МБ", 1.0},
    };
    for (const auto& [progress, text, share] : cases) {
        EXPECT_EQ(archive_progress_text(progress), text);
        EXPECT_DOUBLE_EQ(archive_progress_share(progress), share) << text;
    }
}

}  // namespace
}  // namespace kestrova::ui
