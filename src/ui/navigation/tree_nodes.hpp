#pragma once
// What a tree view shows of a tree document's node list: each node's id, label,
// icon and children, no more, so a large product tree stays a small page. A view is
// refreshed from the list it shows whenever a handler has changed that list.
#include "models/value.hpp"
#include "toolkit/element.hpp"
#include "toolkit/json.hpp"
#include "toolkit/tree_view.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui {

// The view's nodes as JSON text, written without recursion, however deep the list.
std::string tree_view_json(const models::List& nodes);
// The same for a lazily sent view: a node carries its children when with_children
// holds for its id, and "lazy": true in their place otherwise.
std::string tree_view_json(const models::List& nodes, const std::function<bool(std::string_view id)>& with_children);

// A tree document's node list as the source of a lazily sent view. The list is read
// through the pointer each time: handlers change it in place or replace it.
class ListTreeSource : public toolkit::TreeSource {
public:
    explicit ListTreeSource(const models::ListPtr& nodes) : nodes_(nodes) {}
    [[nodiscard]] std::string view_json(const std::function<bool(std::string_view key)>& with_children) const override;
    [[nodiscard]] std::unordered_set<std::string> above(
        const std::function<bool(std::string_view key, std::string_view label)>& hit) const override;
    [[nodiscard]] std::unordered_set<std::string> above_keys(const std::unordered_set<std::string>& keys) const override;
    [[nodiscard]] std::vector<std::string> top_keys() const override;

private:
    const models::ListPtr& nodes_;
};

// Gives the view the nodes of the list, as JSON text: tens of thousands of nodes are
// neither copied nor serialised again each time the view is sent.
void refresh_tree(toolkit::Element& tree, const models::List& nodes);

// The ids of every node, parents before their children: a view with all of them
// expanded shows the whole tree.
toolkit::Json tree_ids(const models::List& nodes);

}  // namespace kestrova::ui
