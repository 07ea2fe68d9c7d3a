// Searching and refreshing the lesson forest, and where new items are placed.
#include "lesson/item_placement.hpp"
#include "lesson/lesson_tree.hpp"
#include "lesson/my_lesson.hpp"

#include "tree_notation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kestrova;

// Has neither a type nor a children key, so the walks must cope with nodes that lack them.
models::Value leaf(const char* id, const char* label) {
    return models::Value(models::Mapping{{"id", id}, {"label", label}});
}

TEST(LessonTree, FindTakesTheFirstMatchInPreOrder) {
    // The ids b and c occur twice, first inside a and again at the top level. Pre-order enters a's
    // children before going on to its siblings, so "inner b" wins over "later b". The bare 42 is
    // not a mapping and must be stepped over to reach d.
    models::List nodes{
        models::Value(models::Mapping{
            {"id", "a"}, {"label", "outer"}, {"children", models::List{leaf("b", "inner b"), leaf("c", "first c")}}}),
        leaf("b", "later b"), leaf("c", "later c"), models::Value(42), leaf("d", "d")};
    const std::vector<std::pair<std::string, const char*>> cases{
        {"a", "outer"}, {"b", "inner b"}, {"c", "first c"}, {"d", "d"}};
    for (const auto& [id, label] : cases) {
        const models::Mapping* found = lesson::find_item(nodes, id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->get("label"), models::Value(label)) << id;
    }
    EXPECT_EQ(lesson::find_item(nodes, "zz"), nullptr);
    // An empty id means no selection and matches no node.
    EXPECT_EQ(lesson::find_item(nodes, ""), nullptr);
}

TEST(LessonTree, LocateGivesTheListsAndHoldersAroundANode) {
    models::List nodes = test::forest("a, F[x, G[g, h]], b");
    const auto h = lesson::locate_node(nodes, "h");
    ASSERT_TRUE(h);
    // h is second in G, and G is second in F after x, so both indexes are 1: item is h's own
    // place, parent_place is the place of G in F's list.
    EXPECT_EQ(h->item.index, 1u);
    EXPECT_EQ(lesson::id_of(*h->parent), "G");
    EXPECT_EQ(h->parent_place.index, 1u);
    EXPECT_EQ(lesson::id_of(*h->grandparent), "F");
    const auto b = lesson::locate_node(nodes, "b");
    ASSERT_TRUE(b);
    // Compared by address: the result must point into the caller's forest, not into a copy, so
    // that it can be used to change the tree.
    EXPECT_EQ(b->item.list, &nodes);
    EXPECT_EQ(b->item.index, 2u);
    // A top-level node has no holder, so callers must check parent before using it.
    EXPECT_EQ(b->parent, nullptr);
    const auto x = lesson::locate_node(nodes, "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(lesson::id_of(*x->parent), "F");
    // x sits in F, and F sits in the top list; hence there is a parent place but no grandparent.
    EXPECT_EQ(x->parent_place.list, &nodes);
    EXPECT_EQ(x->grandparent, nullptr);
    EXPECT_FALSE(lesson::locate_node(nodes, "q"));
}

TEST(LessonTree, ParentRefreshSetsEveryNodeBelowTheTopAndLeavesTheTopAlone) {
    models::List nodes = test::forest("root[a, F[x, G[g]], E[]], T[y]");
    // T is a top-level node, whose parent value the refresh must not touch, so this value has to
    // survive. The wrong value set on x, below the top, has to be replaced by F.
    nodes[1].mapping().set("parent", "stale");
    lesson::find_item(nodes, "x")->set("parent", "wrong");
    lesson::refresh_parent_references(nodes);
    // rootlesson keeps the null that the forest notation gave it, which shows that top-level nodes
    // are skipped rather than set to null: T keeps "stale".
    const std::vector<std::pair<const char*, models::Value>> cases{{"rootlesson", nullptr},
                                                                   {"T", "stale"},
                                                                   {"a", "rootlesson"},
                                                                   {"F", "rootlesson"},
                                                                   {"E", "rootlesson"},
                                                                   {"x", "F"},
                                                                   {"G", "F"},
                                                                   {"g", "G"},
                                                                   {"y", "T"}};
    for (const auto& [id, parent] : cases) EXPECT_EQ(lesson::find_item(nodes, id)->get("parent"), parent) << id;
    // The order of keys is checked because set on an existing key must replace the value in place,
    // not move the key to the end.
    std::vector<std::string> keys;
    for (const auto& [key, value] : lesson::find_item(nodes, "a")->entries()) keys.push_back(key.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "type", "parent"})) << "a key set again keeps its place";
}

TEST(LessonTree, WalksTakeTreesFarDeeperThanAnyCallStack) {
    // With a recursive walk each level would take a stack frame, and 200000 of them would be
    // likely to overflow the stack; the walks have to keep their own list of pending nodes.
    constexpr int depth = 200000;
    models::Value inner = leaf("deepest", "deepest");
    // Builds from the inside out: n200000 wraps the deepest leaf first and n1 ends up outermost,
    // so the leaf's parent must be n200000.
    for (int level = depth; level > 0; --level)
        inner = models::Value(models::Mapping{{"id", "n" + std::to_string(level)}, {"children", models::List{inner}}});
    models::List nodes{inner};
    lesson::refresh_parent_references(nodes);
    const models::Mapping* deepest = lesson::find_item(nodes, "deepest");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->get("parent"), models::Value("n" + std::to_string(depth)));
    EXPECT_TRUE(lesson::locate_node(nodes, "deepest"));
}

struct PlacementCase {
    const char* name;
    std::string selection;
    std::string after;  // the forest, the new item "new" in its place
    // True in one row only: an item directly under the root is selected and the new item joins it
    // at the end of the root's list.
    bool selected_silently;
};

// GoogleTest finds this overload through the namespace of PlacementCase and prints the name
// instead of the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, TheNewItemGoesToTheEndOfTheChosenList) {
    const PlacementCase& c = GetParam();
    // This variable does not hide the namespace of the same name: before :: the compiler looks up
    // only namespaces and types, so lesson::Placement below still works.
    models::BaseData lesson;
    *lesson.data = test::forest("root[a, F[x, y], E[], b]");
    lesson::refresh_parent_references(*lesson.data);
    const lesson::Placement placed = lesson::place_new_item(lesson, c.selection, test::forest("new")[0]);
    EXPECT_EQ(test::notation(*lesson.data), c.after);
    EXPECT_EQ(placed.id, "new");
    EXPECT_EQ(placed.selected_silently, c.selected_silently);
    // The new item comes from its own forest with a null parent, so a matching id here proves that
    // the placement refreshed the references after inserting it.
    const std::string parent(lesson::find_item(*lesson.data, "new")->get("parent").as_text());
    EXPECT_EQ(parent, lesson::id_of(*lesson::locate_node(*lesson.data, "new")->parent)) << "parents refreshed";
}

// A selected folder receives the item itself; a selected item passes it on to the list it stands
// in. With x selected, "new" lands after y at the end of F, not directly after x. An empty or
// unknown selection falls back to the root.
INSTANTIATE_TEST_SUITE_P(
    EveryBranch, Placement,
    testing::Values(PlacementCase{"nothing_selected", "", "root[a, F[x, y], E[], b, new]", false},
                    PlacementCase{"the_root_selected", "rootlesson", "root[a, F[x, y], E[], b, new]", false},
                    PlacementCase{"a_folder_selected", "F", "root[a, F[x, y, new], E[], b]", false},
                    PlacementCase{"an_empty_folder_selected", "E", "root[a, F[x, y], E[new], b]", false},
                    PlacementCase{"an_item_in_a_folder_selected", "x", "root[a, F[x, y, new], E[], b]", false},
                    PlacementCase{"an_item_under_the_root_selected", "a", "root[a, F[x, y], E[], b, new]", true},
                    PlacementCase{"a_selection_no_longer_in_the_tree", "gone", "root[a, F[x, y], E[], b, new]", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Placement, AFolderWithoutAChildListGetsOne) {
    // F without brackets has no children key at all, unlike E[] in the cases above, which has an
    // empty list.
    models::BaseData lesson;
    *lesson.data = test::forest("root[F]");
    lesson::place_new_item(lesson, "F", test::forest("new")[0]);
    EXPECT_EQ(test::notation(*lesson.data), "root[F[new]]");
}

TEST(Placement, ALessonWithoutAnyNodeGetsARootFirst) {
    models::BaseData lesson;
    lesson::place_new_item(lesson, "", test::forest("new")[0]);
    EXPECT_EQ(test::notation(*lesson.data), "root[new]");
    // The notation shows no labels, so the label of the root made on the way is checked
    // separately.
    EXPECT_EQ(lesson.data->front().mapping().get("label"), models::Value("Мой урок"));
}

}  // namespace
