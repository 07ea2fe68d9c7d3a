#pragma once
// The product tab's search: the field over the product tree, searching the resource
// pages' index. A hit shows its label and its topics; it opens as a click in the tree
// would, and the words the query matched are marked in the page it opens.
#include "search/background_index.hpp"
#include "search/search_worker.hpp"
#include "state/documents.hpp"
#include "ui/navigation/navigator.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/search/search_field.hpp"
#include "toolkit/page.hpp"

#include <string>
#include <unordered_map>

namespace kestrova::ui {

// What the program gives the page for the product's search: the pages' index, ready
// or being made, and the thread its queries run on. Both outlive every page.
struct ProductIndex {
    const search::BackgroundIndex& index;
    search::SearchWorker& worker;
};

// " › " between the topics.
inline constexpr std::string_view topic_separator = " › ";

// The labels of a product's nodes and the topics above each, read once from the tree.
class ProductTitles {
public:
    explicit ProductTitles(const models::List& nodes);
    [[nodiscard]] std::optional<HitTitle> title_of(const std::string& id) const;

private:
    struct Node {
        std::string label;
        std::string parent;
    };
    std::unordered_map<std::string, Node> nodes_;
};

class ProductSearch {
public:
    // Without an index the field is there and finds nothing.
    ProductSearch(toolkit::Page& page, const state::Documents& documents, const ProductIndex* index,
                  const ProductToolColumn& tools, TreeTabs& tree_tabs, Navigator& navigator);
    ProductSearch(const ProductSearch&) = delete;
    ProductSearch& operator=(const ProductSearch&) = delete;

private:
    SearchSource source();
    boost::asio::awaitable<void> open(std::string id, std::string typed);
    const ProductTitles& titles();

    toolkit::Page& page_;
    const state::Documents& documents_;
    const ProductIndex* index_;
    Navigator& navigator_;
    std::optional<ProductTitles> titles_;  // made at the first search

public:
    // Last: its source reads the members above.
    SearchField field;
};

}  // namespace kestrova::ui
