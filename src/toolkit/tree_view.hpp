#pragma once
// A tree view (q-tree) over a node list: each node an object with a key, a label,
// an optional Material icon and its children. Selection, the expanded keys and the
// filter text are props; the user's changes arrive as "update:selected" and
// "update:expanded" events.
#include "toolkit/element.hpp"
#include "toolkit/json.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrova::toolkit {

struct TreeOptions {
    std::string node_key = "id";
    std::string label_key = "label";
    std::string children_key = "children";
    bool accordion = false;        // opening a node closes its open siblings
    std::string selected_color;    // a colour name; empty: Quasar's default
    std::string no_nodes_label;    // shown for an empty node list
    std::string no_results_label;  // shown when the filter matches nothing
};

// The filter matches a label that contains the filter text, ignoring case.
Element& add_tree(Element& parent, Json nodes, const TreeOptions& options = {});

// Every key of a node list, parents before their children, without recursion.
Json tree_keys(const Json& nodes, const std::string& node_key = "id", const std::string& children_key = "children");

void tree_select(Element& tree, Json key);         // null clears the selection
void tree_expand(Element& tree, const Json& key);  // adds key to the expanded keys
void tree_collapse_all(Element& tree);
void tree_filter(Element& tree, std::string text);  // empty shows every node

// The nodes of a tree kept whole on the server, for a view that gets only what it shows.
class TreeSource {
public:
    virtual ~TreeSource() = default;
    // The view's node list as JSON text (keys as strings): a node for which
    // with_children(key) holds carries its children, each written by the same rule;
    // any other node that has children carries "lazy": true instead of them.
    [[nodiscard]] virtual std::string view_json(const std::function<bool(std::string_view key)>& with_children) const = 0;
    // The keys of the nodes that have, somewhere below them, a node for which
    // hit(key, label) holds.
    [[nodiscard]] virtual std::unordered_set<std::string> above(
        const std::function<bool(std::string_view key, std::string_view label)>& hit) const = 0;
    // The keys of the nodes above the first node of each of these keys.
    [[nodiscard]] virtual std::unordered_set<std::string> above_keys(const std::unordered_set<std::string>& keys) const = 0;
    // The keys of the top-level nodes.
    [[nodiscard]] virtual std::vector<std::string> top_keys() const = 0;
};

// Makes a tree view (add_tree) show source lazily: the page carries the top level and
// the children of the top-level nodes (so that those open at once), of the nodes that
// are expanded, above the selected or an expanded node, or above a node the filter
// may match; a deeper node opened for the first time gets its children then
// ("lazy-load"). Selection, expansion and the filter stay the
// view's props, set as for any tree view and read on the server against the whole tree.
class LazyTree {
public:
    LazyTree(Element& tree, std::shared_ptr<const TreeSource> source);
    // The source's nodes changed: the view gets what it shows of them anew.
    void refresh() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Whether a label may contain the text, ignoring case, as the view's filter reads it:
// exact for Latin and Cyrillic letters, and true whenever either has other letters,
// so what the view's own filter would show is never left out.
bool may_contain(std::string_view label, std::string_view text);

}  // namespace kestrova::toolkit
