/*
 * Ties the general search field to the lesson: a typed query goes to the lesson's search, each
 * hit's id is turned into a title by finding the item in the tree, and an opened hit is selected
 * through the lesson items. Titles are worked out from the current tree at each call, so a moved
 * or renamed item shows its present folders and label.
 */
#include "ui/search/lesson_item_search.hpp"

#include "models/tree_lookup.hpp"
#include "ui/search/product_search.hpp"

#include <utility>
#include <vector>

namespace kestrova::ui {
namespace {

// The nodes from the top of the forest down to the one with the id, by its real
// place in the tree: the "parent" fields of a lesson may lag behind a move.
std::vector<const models::Mapping*> place_of(const models::List& nodes, const std::string& id) {
    struct Step {
        const models::List* list;
        std::size_t next;
        const models::Mapping* node;  // whose children list is
    };
    // A depth-first walk with a stack of its own. The steps on it are the chain of lists being
    // read, so when the item is found they already hold its folders, outermost first.
    std::vector<Step> stack{{&nodes, 0, nullptr}};
    while (!stack.empty()) {
        Step& step = stack.back();
        if (step.next == step.list->size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before the push_back below, which may move the steps and leave this reference
        // dangling.
        const models::Value& value = (*step.list)[step.next++];
        if (!value.is_mapping()) continue;
        const models::Mapping& node = value.mapping();
        if (models::node_text(node, "id") == id) {
            std::vector<const models::Mapping*> place;
            for (const Step& holder : stack)
                if (holder.node) place.push_back(holder.node);
            place.push_back(&node);
            return place;
        }
        const models::Value* children = node.find("children");
        if (children && children->is_list()) stack.push_back({&children->list(), 0, &node});
    }
    return {};
}

}  // namespace

std::optional<HitTitle> lesson_hit_title(const models::List& lesson_nodes, const std::string& id) {
    const std::vector<const models::Mapping*> place = place_of(lesson_nodes, id);
    if (place.empty()) return std::nullopt;
    HitTitle title{models::node_text(*place.back(), "label"), ""};
    // The last entry is the item itself and stays out of the path: places A, B, C give the label C
    // and the path "A › B".
    for (std::size_t at = 0; at + 1 < place.size(); ++at) {
        if (!title.path.empty()) title.path += topic_separator;
        title.path += models::node_text(*place[at], "label");
    }
    return title;
}

LessonItemSearch::LessonItemSearch(toolkit::Page& page, const state::Documents& documents,
                                   lesson::LessonSearch* search, const LessonToolColumn& tools, TreeTabs& tree_tabs,
                                   LessonItems& items)
    : documents_(documents), search_(search), items_(items),
      field(page, tree_tabs.lesson_tree, tools.search_button, source()) {}

SearchSource LessonItemSearch::source() {
    SearchSource source;
    source.run = [this](std::string typed, std::size_t max_hits, SearchSource::Answered answered) {
        // An empty answer still has to be given, as the field sends no further query until the
        // last one is answered.
        if (search_ == nullptr) {
            answered({});
            return;
        }
        search::SearchLimits limits;
        limits.max_hits = max_hits;
        search_->search(std::move(typed), limits, std::move(answered));
    };
    source.describe = [this](const std::string& id) { return lesson_hit_title(*documents_.lesson.data, id); };
    source.open = [this](std::string id, std::string) { return items_.select(models::Value(std::move(id))); };
    return source;
}

}  // namespace kestrova::ui
