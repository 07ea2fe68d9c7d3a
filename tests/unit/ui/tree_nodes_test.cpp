/*
 * Turns stored node lists into the JSON a tree view shows, collects their ids and looks single
 * nodes up by id. The view keeps id, label, icon and children, in the stored order, and skips list
 * entries that are not mappings. Output is mostly compared after parsing, so spacing in the text
 * doesn't matter to these tests. Nesting depth must not matter either, which a chain of 100000
 * nodes checks.
 */
#include "models/tree_lookup.hpp"
#include "ui/navigation/tree_nodes.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui {
namespace {

using toolkit::Json;

// An empty icon and an empty children list are left out of the view, not written as empty values,
// so f1 comes out as a plain leaf.
TEST(TreeNodes, AViewGetsIdLabelIconAndChildrenInOrder) {
    const models::Value nodes = testing::parsed(R"([
      {"id": "t1", "label": "Тема", "url": null, "type": "folder", "parent": null, "icon": "", "children": [
        {"id": "r1", "label": "Ресурс", "url": "/resources/r1.html", "type": "lesson", "parent": "t1", "icon": "bookmark"},
        {"id": "f1", "label": "Пустая папка", "url": null, "type": "folder", "parent": "t1", "children": []}]},
      "не узел",
      {"id": "t2", "label": "Вторая", "description": "лишнее"}
    ])");
    EXPECT_EQ(Json::parse(tree_view_json(nodes.list())), Json::parse(R"([
      {"id": "t1", "label": "Тема", "children": [
        {"id": "r1", "label": "Ресурс", "icon": "bookmark"},
        {"id": "f1", "label": "Пустая папка"}]},
      {"id": "t2", "label": "Вторая"}
    ])"));
}

// A chain of nested nodes, made and taken apart without recursion.
models::Value chain(int depth) {
    models::Value root(models::Mapping{{"id", "n0"}, {"label", "0"}});
    models::Mapping* at = &root.mapping();
    for (int i = 1; i < depth; ++i) {
        models::List children;
        children.emplace_back(models::Mapping{{"id", "n" + std::to_string(i)}, {"label", std::to_string(i)}});
        at->set("children", models::Value(std::move(children)));
        // set() was handed the list by move, so the next level is fetched from its place inside
        // the tree before it is extended in turn.
        at = &at->find("children")->list().front().mapping();
    }
    return models::Value(models::List{root});
}

TEST(TreeNodes, DeepTreesNeverReachTheCallStack) {
    constexpr int depth = 100000;
    const models::Value nodes = chain(depth);
    const Json view = Json::parse(tree_view_json(nodes.list()));
    const Json* at = &view[0];
    int levels = 1;
    while (at->contains("children")) {
        at = &(*at)["children"][0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ((*at)["id"], "n" + std::to_string(depth - 1));
    const models::Mapping* deepest = models::find_node(nodes.list(), "n" + std::to_string(depth - 1));
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(models::node_text(*deepest, "label"), std::to_string(depth - 1));
}

// A missing label is written as null, as for z, and the number 7 keeps its type. The entry 5 among
// the children is dropped.
TEST(TreeNodes, TextsAreEscapedAndOtherValuesWrittenAsJson) {
    const models::Value nodes = testing::parsed(R"([
      {"id": 7, "label": "кавычка \" и \\ и \n и \u0001"},
      {"id": "x", "label": null, "icon": "bookmark", "children": [{"id": "y", "label": "</script>"}, 5, {"id": "z"}]}
    ])");
    EXPECT_EQ(Json::parse(tree_view_json(nodes.list())), Json::parse(R"([
      {"id": 7, "label": "кавычка \" и \\ и \n и \u0001"},
      {"id": "x", "label": null, "icon": "bookmark", "children": [{"id": "y", "label": "</script>"}, {"id": "z", "label": null}]}
    ])"));
    EXPECT_EQ(tree_view_json(models::List{}), "[]");
}

TEST(TreeNodes, IdsOfEveryNodeParentsFirst) {
    const models::Value nodes = testing::parsed(R"([
      {"id": "a", "children": [{"id": "b", "children": [{"id": "c"}]}, {"id": "d"}]}, {"id": "e"}, {"label": "без id"}
    ])");
    // The node without an id adds no entry.
    EXPECT_EQ(tree_ids(nodes.list()), Json::array({"a", "b", "c", "d", "e"}));
}

// Going into a's children before the next top-level node makes первый win over второй. The text 7
// doesn't match the number 7, and an empty id finds nothing here. node_text gives an empty text
// for a key the node lacks.
TEST(TreeLookup, FindsTheFirstNodeWithTheIdDepthFirst) {
    const models::Value nodes = testing::parsed(R"([
      {"id": "a", "label": "А", "children": [{"id": "x", "label": "первый"}]},
      {"id": "x", "label": "второй"},
      {"id": 7, "label": "число"}
    ])");
    ASSERT_NE(models::find_node(nodes.list(), "x"), nullptr);
    EXPECT_EQ(models::node_text(*models::find_node(nodes.list(), "x"), "label"), "первый");
    EXPECT_EQ(models::find_node(nodes.list(), "7"), nullptr);
    EXPECT_EQ(models::find_node(nodes.list(), ""), nullptr);
    EXPECT_EQ(models::node_text(*models::find_node(nodes.list(), "a"), "url"), "");
}

}  // namespace
}  // namespace kestrova::ui
