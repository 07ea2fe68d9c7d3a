/*
 * Copies the few texts the search needs out of the lesson tree, for the whole tree or for one
 * item. Both ways build the entry with the same helper, so an update of one item carries the same
 * fields as a full listing.
 */
#include "lesson/searched_items.hpp"

#include "lesson/note_text.hpp"
#include "models/tree_lookup.hpp"
#include "models/tree_walk.hpp"

#include <unordered_set>

namespace kestrova::lesson {
namespace {

SearchedItem searched(const models::Mapping& node) {
    SearchedItem item{models::node_text(node, "id"), models::node_text(node, "label"), {}, {}};
    // Other kinds may have a "url" too, but with note_url left empty no file is read for them.
    if (models::node_text(node, "type") == "text") {
        item.note_url = models::node_text(node, "url");
        item.plain_text_mark = models::node_text(node, plain_text_key);
    }
    return item;
}

}  // namespace

std::vector<SearchedItem> searched_items(const models::List& lesson_nodes) {
    std::vector<SearchedItem> items;
    std::unordered_set<std::string> seen;
    models::walk_tree(lesson_nodes, [&](const models::Mapping& node) {
        SearchedItem item = searched(node);
        if (!item.id.empty() && seen.insert(item.id).second) items.push_back(std::move(item));
    });
    return items;
}

std::optional<SearchedItem> searched_item(const models::List& lesson_nodes, std::string_view id) {
    const models::Mapping* node = models::find_node(lesson_nodes, id);
    if (node == nullptr) return std::nullopt;
    return searched(*node);
}

}  // namespace kestrova::lesson
