#pragma once
// The left drawer: the tab bar and its three panels, the product tree with its text
// filter, the bookmark list and the lesson tree with the media uploader. It runs its
// own filter and fold buttons; the navigator connects the selections and the tab bar.
#include "state/documents.hpp"
#include "toolkit/element.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/navigation/tab_tool_columns.hpp"

#include <optional>
#include <string>

namespace kestrova::ui {

struct TreeTabsElements {
    toolkit::Element& drawer;
    toolkit::Element& tab_bar;
    toolkit::Element& filter_input;
    toolkit::Element& product_tree;
    toolkit::Element& bookmark_tree;
    toolkit::Element& lesson_tree;
    toolkit::Element& media_uploader;
};

class TreeTabs : public TreeTabsElements {
public:
    // Throws when the product tree has no node to show.
    TreeTabs(toolkit::Element& layout, const state::Documents& documents, const ProductToolColumn& tools);
    TreeTabs(const TreeTabs&) = delete;
    TreeTabs& operator=(const TreeTabs&) = delete;

    // The value of the tab bar: "t" (product tree), "b" (bookmarks) or "l" (the lesson).
    [[nodiscard]] std::string shown_tab() const;

    // The filter button: shows or hides the filter input; hiding it clears its text
    // and the tree's filter.
    void toggle_filter();
    // The input's text as the product tree's filter: while it is not empty every node
    // it matches is shown, its parents expanded; emptied, the tree is expanded as before.
    void filter_products(std::string text);
    // The fold button: collapses all or opens every node of the product tree.
    void fold_or_unfold_products();
    // The product tree's nodes changed (marks): the view gets what it shows anew.
    void refresh_products() const;

private:
    const state::Documents& documents_;
    toolkit::Element& filter_button_;
    std::optional<toolkit::Json> expanded_before_filter_;  // while a filter text is set
    // The product tree goes to the page a level at a time: a large product stays a small page.
    toolkit::LazyTree product_view_;
};

}  // namespace kestrova::ui
