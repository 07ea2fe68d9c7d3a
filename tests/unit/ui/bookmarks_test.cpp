/*
 * Tests bookmarks from the bare tree marks up to the buttons on the page. The first part runs the
 * mark functions on small JSON trees. The second builds a page through a navigation fixture, runs
 * add, remove and clear inside a handler, and compares the trees in memory, the catalogue and list
 * files, the views and the messages sent to the browser. Refused operations are checked with a
 * snapshot taken before and after. The last part writes a list and a catalogue that disagree and
 * checks that building the page brings them together.
 */
#include "models/tree_lookup.hpp"

#include "models/tree_lookup.hpp"
#include "models/tree_marks.hpp"
#include "log_capture.hpp"
#include "models/read_only_folder.hpp"
#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using testing::parsed;
using toolkit::Json;

// Values are compared as JSON text, so the order of keys counts and a failure prints readably. A
// value that cannot be converted gives its reason in parentheses, which matches no expected tree.
std::string json_text(const models::Value& value) {
    auto text = models::to_json(value);
    return text ? *text : "(" + text.reason() + ")";
}

// Keys in the order the mapping holds them, for checks on where a new key was put.
std::vector<std::string> keys_of(const models::Mapping& node) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : node) keys.push_back(key.str());
    return keys;
}

// A file that cannot be opened gives nullopt, which differs from an empty file. Two snapshots can
// so tell "still absent" from "created empty".
std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- the marks on their own

enum class Marking { set, remove, clear };

// The two trees are views of string literals, which live as long as the program, so the case may
// be copied freely. The id is not used when marks are cleared.
struct MarkCase {
    std::string name;
    std::string_view nodes;
    Marking marking;
    std::string id;
    std::string_view expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
// The same holds for the other PrintTo functions below.
void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.name; }

struct MarkTest : ::testing::TestWithParam<MarkCase> {};

// The whole tree is compared, not only the node marked, so an icon set or removed elsewhere fails
// the test too.
TEST_P(MarkTest, ChangesExactlyTheIconsTheWalkReaches) {
    const MarkCase& c = GetParam();
    models::Value nodes = parsed(c.nodes);
    switch (c.marking) {
        case Marking::set:
            models::mark_node(nodes.list(), models::Value(c.id), "bookmark");
            break;
        case Marking::remove:
            models::mark_node(nodes.list(), models::Value(c.id), "bookmark", false);
            break;
        case Marking::clear:
            models::clear_marks(nodes.list(), "bookmark");
            break;
    }
    EXPECT_EQ(json_text(nodes), json_text(parsed(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, MarkTest,
    ::testing::Values(
        MarkCase{
            "set_goes_to_the_end_of_a_nested_node",
            R"([{"id": "a", "children": [{"id": "b", "children": [{"id": "c", "url": "/r"}]}]}, {"id": "d"}])",
            Marking::set, "c",
            R"([{"id": "a", "children": [{"id": "b", "children": [{"id": "c", "url": "/r", "icon": "bookmark"}]}]}, {"id": "d"}])"},
        MarkCase{"set_replaces_an_icon_in_its_place", R"([{"id": "a", "icon": "star", "url": "/r"}])", Marking::set,
                 "a", R"([{"id": "a", "icon": "bookmark", "url": "/r"}])"},
        MarkCase{"remove_deletes_any_icon", R"([{"id": "a", "icon": "star", "url": "/r"}])", Marking::remove, "a",
                 R"([{"id": "a", "url": "/r"}])"},
        MarkCase{"remove_on_a_node_without_icon_changes_nothing", R"([{"id": "a", "url": "/r"}])", Marking::remove, "a",
                 R"([{"id": "a", "url": "/r"}])"},
        MarkCase{"an_id_no_node_has_changes_nothing", R"([{"id": "a", "children": [{"id": "b"}]}])", Marking::set, "z",
                 R"([{"id": "a", "children": [{"id": "b"}]}])"},
        MarkCase{"the_children_of_the_node_found_are_not_walked", R"([{"id": "a", "children": [{"id": "a"}]}])",
                 Marking::set, "a", R"([{"id": "a", "children": [{"id": "a"}], "icon": "bookmark"}])"},
        MarkCase{
            "the_rest_of_its_list_is_not_walked_but_other_branches_are",
            R"([{"id": "p", "children": [{"id": "a"}, {"id": "a"}]}, {"id": "a"}])", Marking::set, "a",
            R"([{"id": "p", "children": [{"id": "a", "icon": "bookmark"}, {"id": "a"}]}, {"id": "a", "icon": "bookmark"}])"},
        MarkCase{
            "clear_removes_only_bookmark_marks_at_every_depth",
            R"([{"id": "a", "icon": "folder", "children": [{"id": "b", "icon": "bookmark"}, {"id": "c", "icon": "star"}]},
                     {"id": "d", "icon": "bookmark", "url": "/r"}])",
            Marking::clear, "",
            R"([{"id": "a", "icon": "folder", "children": [{"id": "b"}, {"id": "c", "icon": "star"}]},
                     {"id": "d", "url": "/r"}])"},
        MarkCase{"clear_does_not_go_below_a_node_it_unmarks",
                 R"([{"id": "a", "icon": "bookmark", "children": [{"id": "b", "icon": "bookmark"}]}])", Marking::clear,
                 "", R"([{"id": "a", "children": [{"id": "b", "icon": "bookmark"}]}])"}),
    [](const auto& named) { return named.param.name; });

// A function that called itself once per level would need 200000 nested calls here and run out of
// stack. Marking, finding and clearing are each sent to the deepest node, and freeing root at the
// end of the test goes through the same depth.
TEST(BookmarkMarks, AChainFarDeeperThanAnyCatalogueIsWalkedWithoutRecursion) {
    constexpr int depth = 200000;
    models::Value root = models::Value(models::List{});
    models::List* level = &root.list();
    for (int i = 0; i < depth; ++i) {
        models::Mapping node{{"id", models::Value("n" + std::to_string(i))}};
        node.set("children", models::Value(models::List{}));
        level->emplace_back(std::move(node));
        // Taken only after the node is in its list, since the pointer has to lead into the stored
        // copy. It stays valid because later nodes go into deeper lists and this one does not grow
        // again.
        level = &level->back().mapping().find("children")->list();
    }
    // Ids count from 0, so the last one is "n199999".
    const std::string deepest = "n" + std::to_string(depth - 1);
    models::mark_node(root.list(), models::Value(deepest), "bookmark");
    ASSERT_NE(models::find_node(root.list(), deepest), nullptr);
    EXPECT_EQ(models::node_text(*models::find_node(root.list(), deepest), "icon"), "bookmark");
    models::clear_marks(root.list(), "bookmark");
    EXPECT_FALSE(models::find_node(root.list(), deepest)->contains("icon"));
}

// ---- the operations on a built page

struct Toast {
    std::string text;
    std::string level;
    bool operator==(const Toast&) const = default;
};

void PrintTo(const Toast& t, std::ostream* out) { *out << t.level << ": " << t.text; }

// Joins the GoogleTest base with the navigation fixture, so each test gets its own folder, state
// and built page. The _internal folder is made before the page is built, because the catalogue is
// saved there. Nothing has been written to either file when a test starts; the test for clearing
// an empty list asserts this.
struct BookmarksTest : ::testing::Test, NavigationFixture {
    BookmarksTest() {
        std::filesystem::create_directories(folder.path() / "_internal");
        build_and_connect();
    }

    // Shows a product node as a click in a tree would; the bookmark view's selection
    // follows it.
    void show(const std::string& id) {
        // The operation runs as it would for a browser event. The lambda takes id by reference, so
        // it has to finish within this call, as the results read in add() and remove() require
        // too.
        in_handler([this, id] { ui->navigator.show_product_node(models::Value(id)); });
    }
    bool add() {
        bool added = false;
        in_handler([this, &added] { added = ui->bookmarks.add(); });
        return added;
    }
    bool remove() {
        bool removed = false;
        in_handler([this, &removed] { removed = ui->bookmarks.remove_selected(); });
        return removed;
    }
    void clear() {
        in_handler([this] { ui->bookmarks.clear(); });
    }

    // Gathers the messages since the socket was made or its sent list was last emptied. Tests that
    // prepare with successful operations clear that list first, so that only the operation under
    // test is counted.
    [[nodiscard]] std::vector<Toast> toasts() const {
        std::vector<Toast> out;
        for (const auto& message : socket->of_type("notify"))
            out.push_back({message["text"].get<std::string>(), message["level"].get<std::string>()});
        return out;
    }

    // Gives the node in the live tree, so a test can change it without any save or view update.
    // The id must exist, since the pointer found is dereferenced. The cast is valid because the
    // tree itself is not const.
    models::Mapping& product_node(std::string_view id) {
        return const_cast<models::Mapping&>(
            *models::find_node(*state.documents.product_tree.data, id));  // NOLINT: the tree is ours
    }

    [[nodiscard]] std::string catalogue_file() const { return folder.file("_internal/app.data"); }

    // The product tree and the bookmark list as the files now hold them.
    [[nodiscard]] std::string saved_product_tree() const {
        // Loads the catalogue into a new object, so the result comes from the disk and not from
        // the state of the page. The text for a failed load is not JSON and thus equals no tree.
        models::AppData saved(folder.path().string());
        if (!saved.load_data()) return "(no catalogue)";
        return json_text(models::Value(saved.product()->tree()));
    }
    [[nodiscard]] std::string saved_bookmarks() const {
        models::BaseData saved;
        if (!saved.load(state.run.bookmarks_file())) return "(no bookmark file)";
        return json_text(models::Value(saved.data));
    }

    [[nodiscard]] std::string product_tree() const {
        return json_text(models::Value(state.documents.product_tree.data));
    }
    [[nodiscard]] std::string bookmarks() const { return json_text(models::Value(state.documents.bookmarks.data)); }

    // The view keeps its nodes as JSON text in a property. Without that property the result is
    // null, which is different from the empty array of a view with no nodes.
    static Json nodes_of(const toolkit::Element& tree) {
        const std::string* text = tree.prop_json("nodes");
        return text ? Json::parse(*text) : Json();
    }
    // A node of a view's nodes, depth first.
    static Json view_node(const Json& nodes, const std::string& id) {
        // Keeps the lists still to be searched on a stack of its own. The pointers lead into
        // nodes, which outlives the loop. All members of a list are looked at before any list of
        // children, and the node is returned as a copy, or null when no node has the id.
        std::vector<const Json*> pending{&nodes};
        while (!pending.empty()) {
            const Json* list = pending.back();
            pending.pop_back();
            for (const Json& node : *list) {
                if (node["id"] == id) return node;
                if (node.contains("children")) pending.push_back(&node["children"]);
            }
        }
        return {};
    }

    // Everything an operation could change: the trees, both files, the views.
    struct Snapshot {
        // Trees are kept as text and files as bytes, so a changed key order or a file merely
        // rewritten in another form counts as a change.
        std::string products, bookmarks;
        std::optional<std::string> catalogue_file, bookmarks_file;
        Json product_view, bookmark_view;
        bool operator==(const Snapshot&) const = default;
    };
    [[nodiscard]] Snapshot snapshot() const {
        return {product_tree(),
                bookmarks(),
                file_bytes(catalogue_file()),
                file_bytes(state.run.bookmarks_file()),
                nodes_of(ui->tree_tabs.product_tree),
                nodes_of(ui->tree_tabs.bookmark_tree)};
    }
};

// Adds one nested and one top-level resource and follows them through memory, views, files and
// messages. The bookmark is a new node with five fixed keys: its type is null even though the
// product node says "lesson", and its parent is the topic's id or null.
TEST_F(BookmarksTest, AddingBookmarksTheShownResourceAndWritesTheCatalogueAndTheList) {
    show("r102");
    ASSERT_TRUE(add());
    show("r3");  // a top-level resource: its bookmark has no parent
    ASSERT_TRUE(add());

    ASSERT_EQ(state.documents.bookmarks.data->size(), 2u);
    for (const auto& bookmark : *state.documents.bookmarks.data)
        EXPECT_EQ(keys_of(bookmark.mapping()), (std::vector<std::string>{"id", "label", "url", "type", "parent"}));
    EXPECT_EQ(bookmarks(), json_text(parsed(R"([
        {"id": "r102", "label": "Измерения", "url": "/resources/intro/measure.html", "type": null, "parent": "t1"},
        {"id": "r3", "label": "Отдельный ресурс", "url": "/resources/r3.html", "type": null, "parent": null}])")));

    // The mark goes to the end of the product node, which keeps the rest as it was.
    EXPECT_EQ(json_text(models::Value(product_node("r102"))),
              json_text(parsed(R"({"id": "r102", "label": "Измерения", "url": "/resources/intro/measure.html",
                                   "type": "lesson", "parent": "t1", "icon": "bookmark"})")));
    EXPECT_EQ(models::node_text(product_node("r3"), "icon"), "bookmark");
    // A neighbour in the same topic stays unmarked.
    EXPECT_FALSE(product_node("r101").contains("icon"));

    EXPECT_EQ(view_node(nodes_of(ui->tree_tabs.product_tree), "r102")["icon"], "bookmark");
    // The bookmark view gets only id and label, fewer keys than the saved list holds.
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree), Json::parse(R"([{"id": "r102", "label": "Измерения"},
                                                           {"id": "r3", "label": "Отдельный ресурс"}])"));
    EXPECT_EQ(saved_product_tree(), product_tree());
    EXPECT_EQ(saved_bookmarks(), bookmarks());
    EXPECT_EQ(toasts(), (std::vector<Toast>{{"Вы добавили закладку \n«Измерения»", "positive"},
                                            {"Вы добавили закладку \n«Отдельный ресурс»", "positive"}}));
}

TEST_F(BookmarksTest, TheCurrentProductNodeIsBookmarkedWhateverTheTab) {
    show("r103");
    // Switches to another tab and gives the lesson a current node of its own. Adding must still
    // take r103 from the product tree, not the node of the tab in front.
    ui->tree_tabs.tab_bar.prop("modelValue", "l");
    state.documents.lesson.cur_id = models::Value("rootlesson");
    ASSERT_TRUE(add());
    EXPECT_EQ(models::text_of(state.documents.bookmarks.data->front().mapping().get("id")), "r103");
}

// A way to bring the page into a state where adding is refused, with the messages expected then.
// An empty list means that the refusal is silent, as for a current id that is null or empty.
struct RefusedAdd {
    std::string name;
    std::function<void(BookmarksTest&)> prepare;
    std::vector<Toast> toasts;
};

void PrintTo(const RefusedAdd& c, std::ostream* out) { *out << c.name; }

// BookmarksTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct RefusedAddTest : BookmarksTest, ::testing::WithParamInterface<RefusedAdd> {};

TEST_P(RefusedAddTest, ChangesNothing) {
    const RefusedAdd& c = GetParam();
    c.prepare(*this);
    // Drops what the preparation sent, such as the message of a successful first add, so the
    // toasts below belong to the refused call.
    socket->sent.clear();
    const Snapshot before = snapshot();
    EXPECT_FALSE(add());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(toasts(), c.toasts);
}

// Shared by two cases: a url that is null and a url key that is missing are refused in the same
// words.
const Toast topic_refused{"Закладку нельзя поставить на тему только на ресурс", "negative"};

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, RefusedAddTest,
    ::testing::Values(
        RefusedAdd{
            "no_current_node", [](BookmarksTest& fixture) { fixture.state.documents.product_tree.cur_id = {}; }, {}},
        RefusedAdd{"an_empty_current_id",
                   [](BookmarksTest& fixture) { fixture.state.documents.product_tree.cur_id = models::Value(""); },
                   {}},
        RefusedAdd{"a_topic_with_a_null_url", [](BookmarksTest& fixture) { fixture.show("t1"); }, {topic_refused}},
        RefusedAdd{"a_folder_without_a_url_key",
                   [](BookmarksTest& fixture) {
                       fixture.product_node("f21").erase("url");
                       fixture.show("f21");
                   },
                   {topic_refused}},
        RefusedAdd{"a_resource_bookmarked_already",
                   [](BookmarksTest& fixture) {
                       fixture.show("r101");
                       // A fatal assertion leaves only this lambda, not the test that called it. A
                       // failed preparation is still reported, and the test goes on.
                       ASSERT_TRUE(fixture.add());
                   },
                   {{"Такая закладка «Что изучает физика» уже существует", "negative"}}}),
    [](const auto& named) { return named.param.name; });

TEST_F(BookmarksTest, AddedAndRemovedTheNodeEndsWithoutAnyIconEvenOneItHadBefore) {
    // The reference leads into the live tree. The assignment below replaces the node's content in
    // place, so it still names the right node after add and remove.
    models::Mapping& node = product_node("r101");
    node = models::Mapping{{"id", "r101"},     {"label", "Что изучает физика"},
                           {"icon", "star"},   {"url", "/resources/intro/what.html"},
                           {"type", "lesson"}, {"parent", "t1"}};
    show("r101");
    ASSERT_TRUE(add());
    // The icon key was there already, so it keeps its third place and only its value changes from
    // "star" to "bookmark".
    EXPECT_EQ(keys_of(node), (std::vector<std::string>{"id", "label", "icon", "url", "type", "parent"}));
    EXPECT_EQ(models::node_text(node, "icon"), "bookmark");

    ASSERT_TRUE(remove());
    // Removing the bookmark erases the key. The star it replaced was not kept anywhere and does
    // not return.
    EXPECT_EQ(keys_of(node), (std::vector<std::string>{"id", "label", "url", "type", "parent"}));
    EXPECT_EQ(bookmarks(), "[]");
    EXPECT_EQ(view_node(nodes_of(ui->tree_tabs.product_tree), "r101").contains("icon"), false);
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree), Json::array());
    EXPECT_EQ(saved_product_tree(), product_tree());
    EXPECT_EQ(saved_bookmarks(), "[]");
    EXPECT_EQ(toasts().back(), (Toast{"Закладка успешно удалена", "positive"}));
}

// The user sees the same general message in each of these cases, so the reason expected here is
// looked for in the log.
struct RefusedRemove {
    std::string name;
    std::function<void(BookmarksTest&)> prepare;
    std::string reason;
};

void PrintTo(const RefusedRemove& c, std::ostream* out) { *out << c.name; }

struct RefusedRemoveTest : BookmarksTest, ::testing::WithParamInterface<RefusedRemove> {};

TEST_P(RefusedRemoveTest, LogsWhyAndChangesNothing) {
    const RefusedRemove& c = GetParam();
    c.prepare(*this);
    socket->sent.clear();
    const Snapshot before = snapshot();
    // Starts after the preparation, so the captured lines come from the refused removal alone:
    // first the general message, then the cause.
    test::LogCapture log;
    EXPECT_FALSE(remove());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(toasts(), (std::vector<Toast>{{"Что-то пошло не так :(", "negative"}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error Что-то пошло не так :(", "error " + c.reason}));
}

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, RefusedRemoveTest,
    ::testing::Values(RefusedRemove{"nothing_selected",
                                    [](BookmarksTest& fixture) {
                                        fixture.show("r101");
                                        ASSERT_TRUE(fixture.add());
                                        // Sets the view's selection to null, as if the user had
                                        // deselected the bookmark, while the list still holds it.
                                        fixture.ui->tree_tabs.bookmark_tree.store_user_value("selected", Json());
                                    },
                                    "в списке закладок ничего не выбрано"},
                      RefusedRemove{"the_shown_resource_is_not_bookmarked",
                                    [](BookmarksTest& fixture) {
                                        fixture.show("r101");
                                        ASSERT_TRUE(fixture.add());
                                        // Showing r102 moves the bookmark view's selection to an
                                        // id that is not in the list, so r101 must not be removed
                                        // in its place.
                                        fixture.show("r102");
                                    },
                                    "ресурса «r102» нет среди закладок"},
                      RefusedRemove{"removed_already",
                                    [](BookmarksTest& fixture) {
                                        fixture.show("r101");
                                        ASSERT_TRUE(fixture.add());
                                        ASSERT_TRUE(fixture.remove());
                                        // The selection still names it.
                                        ASSERT_EQ(fixture.ui->tree_tabs.bookmark_tree.prop("selected"), "r101");
                                    },
                                    "ресурса «r101» нет среди закладок"}),
    [](const auto& named) { return named.param.name; });

// Describes damage to the product tree after a bookmark was added: the mark or the whole node is
// gone. The bookmark must still be removable, or it could never leave the list.
struct LostMark {
    std::string name;
    std::function<void(BookmarksTest&)> lose;
};

void PrintTo(const LostMark& c, std::ostream* out) { *out << c.name; }

struct LostMarkTest : BookmarksTest, ::testing::WithParamInterface<LostMark> {};

TEST_P(LostMarkTest, TheBookmarkIsRemovedAllTheSame) {
    show("r102");
    ASSERT_TRUE(add());
    GetParam().lose(*this);
    // Taken after the damage, so the comparison below shows that removal neither puts the lost
    // part back nor touches another node.
    const std::string products = product_tree();
    ASSERT_TRUE(remove());
    EXPECT_EQ(product_tree(), products);
    EXPECT_EQ(bookmarks(), "[]");
    EXPECT_EQ(saved_bookmarks(), "[]");
    // The damage was done in memory only. The file agrees with it because the removal writes the
    // catalogue even when there was no mark to take away.
    EXPECT_EQ(saved_product_tree(), products);
    EXPECT_EQ(toasts().back(), (Toast{"Закладка успешно удалена", "positive"}));
}

INSTANTIATE_TEST_SUITE_P(Bookmarks, LostMarkTest,
                         ::testing::Values(LostMark{"a_catalogue_without_the_mark",
                                                    [](BookmarksTest& fixture) {
                                                        fixture.product_node("r102").erase("icon");
                                                    }},
                                           LostMark{"a_catalogue_without_the_node",
                                                    [](BookmarksTest& fixture) {
                                                        // Takes r102 out of its topic's children, so the id
                                                        // in the list no longer leads to any product node.
                                                        models::List& siblings =
                                                            fixture.product_node("t1").find("children")->list();
                                                        std::erase_if(siblings, [](const models::Value& n) {
                                                            return n.mapping().get("id") == models::Value("r102");
                                                        });
                                                    }}),
                         [](const auto& named) { return named.param.name; });

TEST_F(BookmarksTest, ClearingRemovesEveryBookmarkAndEveryMarkButNoOtherIcon) {
    for (const char* id : {"r101", "r211"}) {
        show(id);
        ASSERT_TRUE(add());
    }
    // The list knows nothing of this mark, so clearing has to go through the whole tree and not
    // just the bookmarked ids. The star set on the next line must survive that walk.
    product_node("r3").set("icon", "bookmark");  // a mark whose bookmark went with an earlier list
    product_node("r103").set("icon", "star");
    clear();
    bool any_mark = false;
    // Looks at every node at any depth; once one mark is found the flag stays true.
    models::walk_tree(*state.documents.product_tree.data, [&any_mark](const models::Mapping& node) {
        any_mark = any_mark || models::node_text(node, "icon") == "bookmark";
    });
    EXPECT_FALSE(any_mark) << product_tree();
    EXPECT_EQ(models::node_text(product_node("r103"), "icon"), "star");
    EXPECT_EQ(bookmarks(), "[]");
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree), Json::array());
    EXPECT_FALSE(view_node(nodes_of(ui->tree_tabs.product_tree), "r211").contains("icon"));
    EXPECT_EQ(saved_product_tree(), product_tree());
    EXPECT_EQ(saved_bookmarks(), "[]");
    EXPECT_EQ(toasts().back(), (Toast{"Список закладок успешно очищен", "positive"}));
}

// The two assertions at the start make sure that the files found afterwards were written by clear
// and not by building the page. The success message comes even though there was nothing to remove.
TEST_F(BookmarksTest, ClearingAnEmptyListStillWritesBothFilesAndSaysSo) {
    ASSERT_FALSE(file_bytes(catalogue_file()));
    ASSERT_FALSE(file_bytes(state.run.bookmarks_file()));
    clear();
    EXPECT_EQ(saved_product_tree(), product_tree());
    EXPECT_EQ(saved_bookmarks(), "[]");
    EXPECT_EQ(toasts(), (std::vector<Toast>{{"Список закладок успешно очищен", "positive"}}));
}

// The buttons of the right column, the product tab and the bookmark tab.
TEST_F(BookmarksTest, TheToolButtonsRunTheOperations) {
    std::vector<toolkit::Element*> add_buttons;
    toolkit::Element* remove_button = nullptr;
    toolkit::Element* clear_button = nullptr;
    // Finds the buttons by tag and icon name over the whole page, so a change of icon means a
    // change here. When several buttons share the remove or clear icon, the last one found is
    // used.
    for (toolkit::Element* element : testing::descendants(page->root())) {
        if (element->tag() != "q-btn") continue;
        const Json icon = element->prop("icon");
        if (icon == "turned_in") add_buttons.push_back(element);
        if (icon == "remove_circle") remove_button = element;
        if (icon == "clear") clear_button = element;
    }
    ASSERT_EQ(add_buttons.size(), 3u);
    ASSERT_TRUE(remove_button && clear_button);
    show("r101");
    // Each add button is followed by a removal. Otherwise the second one would meet the bookmark
    // of the first and be refused as a duplicate.
    for (toolkit::Element* button : add_buttons) {
        event(*button, "click");
        // A click is handled by the page's event loop, so its effects are checked only after
        // settle.
        settle();
        EXPECT_EQ(bookmarks(), json_text(parsed(R"([{"id": "r101", "label": "Что изучает физика",
            "url": "/resources/intro/what.html", "type": null, "parent": "t1"}])")));
        event(*remove_button, "click");
        settle();
        EXPECT_EQ(bookmarks(), "[]");
    }
    event(*add_buttons.front(), "click");
    settle();
    event(*clear_button, "click");
    settle();
    EXPECT_EQ(bookmarks(), "[]");
    EXPECT_FALSE(product_node("r101").contains("icon"));
    // Three rounds of add and remove, then one add and one clear: eight messages in this order. An
    // operation run twice by one click would add a message and fail the comparison.
    const std::vector<std::string> expected{
        "Вы добавили закладку \n«Что изучает физика»", "Закладка успешно удалена",
        "Вы добавили закладку \n«Что изучает физика»", "Закладка успешно удалена",
        "Вы добавили закладку \n«Что изучает физика»", "Закладка успешно удалена",
        "Вы добавили закладку \n«Что изучает физика»", "Список закладок успешно очищен"};
    std::vector<std::string> shown;
    for (const Toast& toast : toasts()) shown.push_back(toast.text);
    EXPECT_EQ(shown, expected);
}

// A program folder the user may not write: the catalogue write fails and says so,
// the mark holds for this run, and the list, in the user's folder, outlives it.
TEST_F(BookmarksTest, InAReadOnlyProgramFolderTheMarkLastsUntilExitAndTheListSurvives) {
    // Creates the catalogue file while its folder can still be written, so there are bytes to
    // compare after the failed save.
    ASSERT_TRUE(state.documents.catalogue.save_data());
    const auto catalogue_before = file_bytes(catalogue_file());
    // Opens the user's folder to everyone, so that the list can be saved there whichever user the
    // lambda runs as.
    std::filesystem::permissions(state.run.user_directory, std::filesystem::perms::all);
    show("r102");

    // Adding still succeeds for the user: it returns true, the mark is in memory, the list is
    // saved and the message is positive. Only the log tells of the failed catalogue. The
    // conditions are joined into one bool because the helper reports back by its status.
    const int status = test::in_read_only_folder(folder.path() / "_internal", [this] {
        test::LogCapture log;
        const bool added = add();
        const auto lines = log.lines();
        const bool logged = std::find(lines.begin(), lines.end(), "error Ошибка сохранения app.data") != lines.end();
        return added && logged && models::node_text(product_node("r102"), "icon") == "bookmark" &&
               saved_bookmarks() == bookmarks() && toasts().back().level == "positive";
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(file_bytes(catalogue_file()), catalogue_before);

    // The next start: no mark in the catalogue, the bookmark still in the list.
    models::AppData restarted(folder.path().string());
    // Loads both files into new objects, as a new start would, so nothing still held in memory can
    // hide a missing save.
    ASSERT_TRUE(restarted.load_data());
    const models::ListPtr tree = restarted.product()->tree();
    EXPECT_FALSE(models::find_node(*tree, "r102")->contains("icon"));
    models::BaseData list;
    ASSERT_TRUE(list.load(state.run.bookmarks_file()));
    ASSERT_EQ(list.data->size(), 1u);
    EXPECT_EQ(models::text_of(list.data->front().mapping().get("id")), "r102");
}

// ---- a list that cannot be written

enum class Operation { add, remove, clear };

struct UnsavedList {
    std::string name;
    Operation operation;
    std::string shown;  // the resource on screen when the operation runs
};

void PrintTo(const UnsavedList& c, std::ostream* out) { *out << c.name; }

// Runs the three operations through one test body, since each has to fail in the same way when the
// list cannot be saved.
struct UnsavedListTest : BookmarksTest, ::testing::WithParamInterface<UnsavedList> {};

// The user's folder is read-only, the program folder is not: the catalogue is written
// twice, with the change and without it, and the change is taken back everywhere.
TEST_P(UnsavedListTest, TakesTheChangeBackAndSaysItFailed) {
    const UnsavedList& c = GetParam();
    // Two bookmarks exist beforehand, so that remove and clear have something to give back. The
    // add case shows r102, which is not among them; the remove case shows r211, which has to
    // return to its old place in the list.
    for (const char* id : {"r101", "r211"}) {
        show(id);
        ASSERT_TRUE(add());
    }
    show(c.shown);
    socket->sent.clear();
    std::filesystem::permissions(folder.path() / "_internal", std::filesystem::perms::all);
    // Adds read permission for others and keeps the remaining bits, so that the snapshot in the
    // lambda can read the file whichever user it runs as. Opening the folder above lets the
    // catalogue be replaced there.
    std::filesystem::permissions(catalogue_file(), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const Snapshot before = snapshot();

    const int status = test::in_read_only_folder(state.run.user_directory, [&] {
        test::LogCapture log;
        // Stays false for clear, which returns nothing. For add and remove it must be false
        // because the operation reports failure.
        bool changed = false;
        switch (c.operation) {
            case Operation::add:
                changed = add();
                break;
            case Operation::remove:
                changed = remove();
                break;
            case Operation::clear:
                clear();
                break;
        }
        const auto lines = log.lines();
        // A failed catalogue save is logged with the name app.data. No such line means that both
        // writes went through, the one with the change and the one that takes it back.
        const bool catalogue_written = std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("app.data") != std::string::npos;
        });
        const bool failure_logged =
            std::find(lines.begin(), lines.end(), "error Что-то пошло не так :(") != lines.end();
        if (changed || !catalogue_written || !failure_logged) return false;
        // The snapshot includes the catalogue's bytes, so the second write must restore the file
        // exactly, not just the tree in memory. Exactly one message may have been sent, the
        // negative one.
        return snapshot() == before && toasts() == std::vector<Toast>{{"Что-то пошло не так :(", "negative"}};
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Bookmarks, UnsavedListTest,
                         ::testing::Values(UnsavedList{"add", Operation::add, "r102"},
                                           UnsavedList{"remove", Operation::remove, "r211"},
                                           UnsavedList{"clear", Operation::clear, "r101"}),
                         [](const auto& named) { return named.param.name; });

// ---- marks and list brought together at each build

struct MarksAtBuildTest : BookmarksTest {
    // The list names r102 and r3; the catalogue marks r101 and not r102, as a stop
    // between the two writes or a read-only program folder leaves them.
    MarksAtBuildTest() {
        // The base class has already built a page when this runs, so the files prepared here take
        // effect only when a test calls rebuild(). r3 is in the list but carries a star, and r103
        // carries a star without being in it.
        models::BaseData list;
        list.data->push_back(parsed(R"({"id": "r102", "label": "Измерения", "url": "/resources/intro/measure.html",
                                        "type": null, "parent": "t1"})"));
        list.data->push_back(parsed(R"({"id": "r3", "label": "Отдельный ресурс", "url": "/resources/r3.html",
                                        "type": null, "parent": null})"));
        // A constructor cannot use the ASSERT macros, which return from the function. An exception
        // stops the test before it runs on files that were not written.
        if (!list.save(state.run.bookmarks_file())) throw std::runtime_error("список не записан");
        product_node("r101").set("icon", "bookmark");
        product_node("r3").set("icon", "star");
        product_node("r103").set("icon", "star");
        if (!state.documents.catalogue.save_data()) throw std::runtime_error("каталог не записан");
    }
    // Puts a new page and socket in place of the old ones and builds again on the same state. The
    // list in memory was empty until now, so the bookmarks have to come from the file.
    void rebuild() {
        page = std::make_shared<toolkit::Page>(loop, "main");
        socket = std::make_shared<toolkit::testing::RecordingSocket>();
        build_and_connect();
    }
    // The list decides: r102 gains the mark, r3's star gives way to it, and r101 loses its mark.
    // r103 keeps its star, as only bookmark icons are taken away. The view must show the same for
    // r102 and r101. One bool is returned so that the read-only test can pass it out of its
    // lambda.
    [[nodiscard]] bool marks_agree() {
        return node_text(product_node("r102"), "icon") == "bookmark" &&
               node_text(product_node("r3"), "icon") == "bookmark" && !product_node("r101").contains("icon") &&
               node_text(product_node("r103"), "icon") == "star" &&
               view_node(nodes_of(ui->tree_tabs.product_tree), "r102")["icon"] == "bookmark" &&
               !view_node(nodes_of(ui->tree_tabs.product_tree), "r101").contains("icon");
    }
};

TEST_F(MarksAtBuildTest, TheMarksFollowTheListInMemoryAndInTheCatalogue) {
    rebuild();
    EXPECT_TRUE(marks_agree()) << product_tree();
    // The corrected marks were also saved, so the next start finds a catalogue that agrees with
    // the list.
    EXPECT_EQ(saved_product_tree(), product_tree());
    EXPECT_EQ(bookmarks(), saved_bookmarks());
}

TEST_F(MarksAtBuildTest, InAReadOnlyProgramFolderTheyFollowItInMemoryOnly) {
    const auto catalogue_before = file_bytes(catalogue_file());
    // Lets the rebuilt page read the catalogue inside the lambda under another user as well, while
    // writing to its folder stays impossible there.
    std::filesystem::permissions(catalogue_file(), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const int status = test::in_read_only_folder(folder.path() / "_internal", [this] {
        rebuild();
        return marks_agree();
    });
    EXPECT_EQ(status, 0);
    // The save could not go through, so the file still holds the disagreeing marks byte for byte,
    // and each later build has to bring them together again in memory.
    EXPECT_EQ(file_bytes(catalogue_file()), catalogue_before);
}

}  // namespace
}  // namespace kestrova::ui
