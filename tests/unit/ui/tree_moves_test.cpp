/*
 * Checks how a node's siblings are found and what is built on them: its position text and the ids
 * that next, previous, up, first and last lead to. It all runs on two fixed trees, product and
 * lesson, parsed once from JSON. A node's parent field decides its sibling list; a null or empty
 * parent means the top level. The current node is part of the tree, so tests that need one work on
 * their own copy.
 */
#include "models/json_text.hpp"
#include "ui/navigation/position_counter.hpp"
#include "models/tree_lookup.hpp"
#include "models/tree_moves.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

// Throws on bad JSON or on a top value that is not a list. The trees below are namespace
// constants, so such a throw would end the program before the first test runs.
models::BaseData tree_of(std::string_view json) {
    auto nodes = models::parse_json(json);
    if (!nodes || !nodes->is_list()) throw std::runtime_error("JSON: " + nodes.reason());
    models::BaseData tree;
    *tree.data = nodes->list();
    return tree;
}

// Three top-level folders and a resource; f11 is its parent's only child's holder,
// "o1" names a parent that no node of the tree has.
const models::BaseData product = tree_of(R"([
  {"id": "t1", "label": "Введение", "url": null, "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/a.html", "parent": "t1"},
    {"id": "f11", "label": "Измерения", "url": null, "parent": "t1", "children": [
      {"id": "r111", "label": "Линейка", "url": "/resources/b.html", "parent": "f11"}]},
    {"id": "r102", "label": "Цена деления", "url": "/resources/c.html", "parent": "t1"}]},
  {"id": "t2", "label": "Вещество", "url": null, "parent": null, "children": []},
  {"id": "o1", "label": "Потерянный", "url": "/resources/o.html", "parent": "missing"},
  {"id": "r3", "label": "Отдельный ресурс", "url": "/resources/r3.html", "parent": ""}
])");

const models::BaseData lesson = tree_of(R"([
  {"id": "rootlesson", "label": "Мой урок", "url": null, "parent": null, "children": [
    {"id": "a1b2c3d4e5", "label": "Скорость", "url": "/resources/s.html", "parent": "rootlesson"}]}
])");

TEST(SiblingLists, AreTheParentsChildrenOrTheTopLevel) {
    using Ids = std::vector<std::string>;
    const Ids top = {"t1", "t2", "o1", "r3"};
    EXPECT_EQ(models::sibling_ids("r101", product), (Ids{"r101", "f11", "r102"}));
    EXPECT_EQ(models::sibling_ids("r111", product), Ids{"r111"});
    EXPECT_EQ(models::sibling_ids("t2", product), top);
    EXPECT_EQ(models::sibling_ids("r3", product), top) << "an empty parent is the top level";
    // An unknown id gets the top-level list although it is not in it, while o1, whose parent is
    // missing, gets an empty one. A non-empty list is therefore no proof that the node exists.
    EXPECT_EQ(models::sibling_ids("nowhere", product), top) << "an id the tree lacks";
    EXPECT_EQ(models::sibling_ids("o1", product), Ids{}) << "a parent the tree lacks";
    EXPECT_EQ(models::sibling_ids("a1b2c3d4e5", lesson), Ids{"a1b2c3d4e5"});
}

struct CounterCase {
    const models::BaseData* tree;
    std::string id;
    std::string counter;
};

TEST(PositionCounter, CountsAmongTheSiblingsFromOne) {
    const std::vector<CounterCase> cases = {
        {&product, "r111", "1 | 1"},  // an only child
        {&product, "r101", "1 | 3"},  // first
        {&product, "r102", "3 | 3"},  // last
        {&product, "f11", "2 | 3"},
        {&product, "t2", "2 | 4"},         // top level
        {&lesson, "rootlesson", "1 | 1"},  // the lesson root
        {&product, "nowhere", ""},         // not among the top-level nodes
        {&product, "o1", ""},              // its parent is missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The position is looked up within the sibling list and counted from one: f11 is second of
        // r101, f11 and r102, so 2 | 3. Without a position the text is empty, not 0 | 4.
        EXPECT_EQ(counter_text(models::sibling_position(c.id, *c.tree)), c.counter);
    }
}

struct MoveCase {
    const models::BaseData* tree;
    // A Value and not a string, because a null current node is one of the cases.
    models::Value current;
    std::optional<std::string> next;
    std::optional<std::string> previous;
    std::optional<std::string> up;
    std::optional<std::string> first;
    std::optional<std::string> last;
};

// first and last give nothing when the node is already at that end, as next and previous do there:
// from r102, the third of three, next and last are empty while first is r101.
TEST(TreeMoves, StayAmongTheSiblingsAndStopAtTheTopAndAtTheEnds) {
    const auto none = std::nullopt;
    const std::vector<MoveCase> cases = {
        {&product, "r111", none, none, "f11", none, none},    // an only child: up shows the parent
        {&product, "r101", "f11", none, "t1", none, "r102"},  // first: no previous
        {&product, "f11", "r102", "r101", "t1", "r101", "r102"},
        {&product, "r102", none, "f11", "t1", "r101", none},    // last: no wrap, not on into t2
        {&product, "t1", "t2", none, none, none, "r3"},         // top level: nothing above
        {&product, "r3", none, "o1", none, "t1", none},         // the last top-level node
        {&lesson, "rootlesson", none, none, none, none, none},  // the lesson root
        {&lesson, "a1b2c3d4e5", none, none, "rootlesson", none, none},
        {&product, nullptr, none, none, none, none, none},    // no current node
        {&product, "nowhere", none, none, none, none, none},  // missing from its sibling list
        {&product, "o1", none, none, none, none, none},       // a parent the tree lacks
    };
    for (const auto& c : cases) {
        // The fixed trees are const, and the move functions read cur_id from the tree they are
        // given.
        models::BaseData tree = *c.tree;
        tree.cur_id = c.current;
        SCOPED_TRACE(c.current.is_text() ? std::string(c.current.as_text()) : "null");
        EXPECT_EQ(models::sibling_target(tree, +1), c.next);
        EXPECT_EQ(models::sibling_target(tree, -1), c.previous);
        EXPECT_EQ(models::parent_target(tree), c.up);
        EXPECT_EQ(models::end_sibling_target(tree, models::SiblingEnd::first), c.first);
        EXPECT_EQ(models::end_sibling_target(tree, models::SiblingEnd::last), c.last);
    }
}

TEST(TreeMoves, MakingANodeCurrentTakesItsLabel) {
    models::BaseData tree = product;
    models::make_current(tree, "r111");
    EXPECT_EQ(tree.cur_id, models::Value("r111"));
    EXPECT_EQ(tree.name_cur, models::Value("Линейка"));
    // make_current doesn't refuse an unknown id: it is stored all the same, and the label of r111
    // gives way to null instead of staying behind.
    models::make_current(tree, "nowhere");
    EXPECT_EQ(tree.cur_id, models::Value("nowhere"));
    EXPECT_TRUE(tree.name_cur.is_null());
}

}  // namespace
}  // namespace kestrova::ui
