/*
 * Supplies the search field with the product's side of a search: queries run on the index's
 * worker, hit ids become labels with their topics, and an opened hit is selected in the tree and
 * then has its matched words marked. The titles come from a flat map of id to label and parent, so
 * a hit's topics are found by climbing parent ids instead of searching the tree.
 */
#include "ui/search/product_search.hpp"

#include "models/tree_walk.hpp"
#include "ui/shared/page_scripts.hpp"

#include <utility>
#include <vector>

namespace kestrova::ui {

ProductTitles::ProductTitles(const models::List& nodes) {
    models::walk_tree(nodes, [this](const models::Mapping& node) {
        const models::Value* id = node.find("id");
        if (!id || !id->is_text()) return;
        const models::Value* label = node.find("label");
        const models::Value* parent = node.find("parent");
        // The first node with an id wins and a later duplicate is ignored. A missing or non-text
        // label or parent is kept as an empty string.
        nodes_.try_emplace(std::string(id->as_text()), Node{label && label->is_text() ? std::string(label->as_text()) : "",
                                                            parent && parent->is_text() ? std::string(parent->as_text()) : ""});
    });
}

std::optional<HitTitle> ProductTitles::title_of(const std::string& id) const {
    const auto node = nodes_.find(id);
    if (node == nodes_.end()) return std::nullopt;
    // Gathered from the nearest topic upwards until a parent id is not in the map, then read
    // backwards: for C under B under A it holds B, A and the path reads "A › B".
    std::vector<const std::string*> topics;
    // Bounded by the node count, so a parent loop in a catalogue cannot hold us.
    for (auto above = nodes_.find(node->second.parent); above != nodes_.end() && topics.size() < nodes_.size();
         above = nodes_.find(above->second.parent))
        topics.push_back(&above->second.label);
    HitTitle title{node->second.label, ""};
    for (auto topic = topics.rbegin(); topic != topics.rend(); ++topic) {
        if (!title.path.empty()) title.path += topic_separator;
        title.path += **topic;
    }
    return title;
}

ProductSearch::ProductSearch(toolkit::Page& page, const state::Documents& documents, const ProductIndex* index,
                             const ProductToolColumn& tools, TreeTabs& tree_tabs, Navigator& navigator)
    : page_(page),
      documents_(documents),
      index_(index),
      navigator_(navigator),
      field(page, tree_tabs.product_tree, tools.search_button, source()) {}

const ProductTitles& ProductSearch::titles() {
    // Built when the first hit is described, so a page where nothing is searched never walks the
    // tree for it.
    if (!titles_) titles_.emplace(*documents_.product_tree.data);
    return *titles_;
}

SearchSource ProductSearch::source() {
    SearchSource source;
    source.hint = [this] { return index_ ? index_->index.hint() : std::string(); };
    source.run = [this](std::string typed, std::size_t max_hits, SearchSource::Answered answered) {
        // Answered even when there is nothing to search, or the field would go on waiting and hold
        // back later queries.
        if (!index_ || index_->index.folder().empty()) {
            answered({});
            return;
        }
        search::SearchLimits limits;
        limits.max_hits = max_hits;
        index_->worker.search(index_->index.folder(), std::move(typed), limits, std::move(answered));
    };
    source.describe = [this](const std::string& id) { return titles().title_of(id); };
    source.open = [this](std::string id, std::string typed) { return open(std::move(id), std::move(typed)); };
    return source;
}

// Both strings are taken by value, so they live in the coroutine across the wait below.
boost::asio::awaitable<void> ProductSearch::open(std::string id, std::string typed) {
    // The selection is awaited before the words are asked for, so the marking script is sent only
    // after it has finished.
    co_await navigator_.select_product(models::Value(id));
    if (!index_ || index_->index.folder().empty()) co_return;
    index_->worker.matched_words(index_->index.folder(), std::move(typed), id,
                                 [poster = page_.poster(), page = &page_, id](std::vector<std::string> words) {
                                     poster.post([page, id, words = std::move(words)] {
                                         page->call_js(scripts::search_marks_js, id, words);
                                     });
                                 });
}

}  // namespace kestrova::ui
