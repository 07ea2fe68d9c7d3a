/*
 * Builds the drawer with its three tabs and runs the product tree's filter and fold buttons.
 * build_tree_tabs creates the elements first, then the TreeTabs constructor attaches the lazy
 * product view and connects the input and the buttons. Typed text passes through filter_products,
 * which sets both the tree's expanded keys and its filter; expanded_before_filter_ holds the keys
 * to return to. The documents are kept by reference, so they must outlive the TreeTabs.
 */
#include "ui/navigation/tree_tabs.hpp"

#include "lesson/media_types.hpp"
#include "toolkit/page.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/navigation/tree_fold.hpp"
#include "ui/navigation/tree_nodes.hpp"
#include "ui/shared/tool_button.hpp"
#include "ui/shared/upload_box.hpp"

#include <stdexcept>

namespace kestrova::ui {
namespace {

using toolkit::Element;
using toolkit::Json;

Json text_or_null(const models::Value& value) { return value.is_text() ? Json(std::string(value.as_text())) : Json(); }

toolkit::TreeOptions tree_options(const char* selected_color, const char* no_nodes_label,
                                  const char* no_results_label) {
    toolkit::TreeOptions options;
    options.accordion = true;
    options.selected_color = selected_color;
    options.no_nodes_label = no_nodes_label;
    options.no_results_label = no_results_label;
    return options;
}

// The drawer stands beside the page in a window from 1280 px wide up: the layout,
// inside the body's 40 px side padding, is 1200 px wide there, and the resource keeps
// 0.61 of its size beside the drawer. In a narrower window the drawer would squeeze
// the resource further, so it lies over the page instead, with a backdrop.
constexpr int drawer_over_page_up_to = 1199;

Element& add_tree_panel(Element& panels, const char* name) {
    return panels.add("q-tab-panel").props({{"name", name}}).classes("bg-secondary q-pt-none");
}

TreeTabsElements build_tree_tabs(Element& layout, const state::Documents& documents) {
    // Checked before an element is added, so a throw leaves the layout untouched; the first node
    // is read again below for its id.
    const models::List& products = *documents.product_tree.data;
    if (products.empty() || !products.front().is_mapping())
        throw std::runtime_error("В дереве продукта нет ни одного узла: главную страницу не показать");

    // Opened by the page where it fits beside the frame, closed where it would lie over it.
    auto& drawer = layout.add("q-drawer")
                       .props({{"side", "left"},
                               {"modelValue", false},
                               {"showIfAbove", true},
                               {"breakpoint", drawer_over_page_up_to},
                               {"bordered", true},
                               {"elevated", true},
                               {"width", 360},
                               {"id", "left_tree"}})
                       .classes("bg-secondary q-pa-none");
    auto& column = drawer.add("div").classes("column no-wrap full-width");

    auto& tab_bar = column.add("q-tabs").props({{"modelValue", "t"}}).classes("full-width");
    tab_bar.add("q-tab").props({{"name", "t"}, {"icon", "home"}}).classes("text-primary");
    tab_bar.add("q-tab").props({{"name", "b"}, {"icon", "bookmarks"}}).classes("text-green");
    tab_bar.add("q-tab").props({{"name", "l"}, {"icon", "menu_book"}}).classes("text-purple");
    auto& panels = column.add("q-tab-panels").props({{"modelValue", "t"}}).classes("full-width bg-secondary");
    // The lambdas copy these pointers, as they may run after this function has returned. A panel
    // and its tab must carry the same name: t, b or l.
    Element* bar = &tab_bar;
    Element* shown = &panels;
    tab_bar.page().bind([bar] { return bar->prop("modelValue"); },
                        [shown](const Json& tab) { shown->prop("modelValue", tab); });

    auto& products_panel = add_tree_panel(panels, "t");
    auto& filter = products_panel.add("q-input")
                       .props({{"modelValue", ""}, {"placeholder", "Фильтр"}})
                       .classes("full-width q-ma-none q-pa-none");
    // Starts with no nodes, unlike the two trees below: product_view_ is what supplies them.
    auto& product_tree = toolkit::add_tree(products_panel, Json(), tree_options("blue", "", "Ни чего такого нет"));
    // Opens just the first top-level node, so that its children are in sight at the start.
    toolkit::tree_expand(product_tree, text_or_null(products.front().mapping().get("id")));

    auto& bookmarks_panel = add_tree_panel(panels, "b");
    bookmarks_panel.add("div").classes("text-h5 text-bold").text("Закладки");
    auto& bookmark_tree = toolkit::add_tree(bookmarks_panel, Json(), tree_options("green", "...", ""));
    refresh_tree(bookmark_tree, *documents.bookmarks.data);

    auto& lesson_panel = add_tree_panel(panels, "l");
    auto& lesson_tree = toolkit::add_tree(lesson_panel, Json(), tree_options("purple", "...", ""));
    refresh_tree(lesson_tree, *documents.lesson.data);
    lesson_tree.prop("expanded", tree_ids(*documents.lesson.data));
    auto& uploader = lesson_panel.add("q-uploader")
                         .props({{"color", "purple"}, {"multiple", true}})
                         .classes("full-width")
                         .style("max-width: 100%");
    take_only(uploader, lesson::upload_box_extensions());
    speak_as_the_program(uploader, lesson::upload_box_takes_text());

    filter.visible(false);
    uploader.visible(false);
    // The order must follow the fields of TreeTabsElements: all are Element references, so two
    // swapped here would still compile.
    return {drawer, tab_bar, filter, product_tree, bookmark_tree, lesson_tree, uploader};
}

void show_filter_on(Element& button, bool on) { show_pressed(button.prop("color", "primary"), on); }

}  // namespace

// The base is built first, so product_tree exists when product_view_ takes it. The source refers
// to the documents' own list pointer and so sees a replaced list. The handlers capture this, so
// the object must live as long as they can fire.
TreeTabs::TreeTabs(Element& layout, const state::Documents& documents, const ProductToolColumn& tools)
    : TreeTabsElements(build_tree_tabs(layout, documents)),
      documents_(documents),
      filter_button_(tools.filter_button),
      product_view_(product_tree, std::make_shared<ListTreeSource>(documents.product_tree.data)) {
    filter_input.on("update:modelValue",
                    [this](toolkit::EventArgs event) { filter_products(event.text()); });
    tools.filter_button.on("click", [this](toolkit::EventArgs) { toggle_filter(); });
    tools.fold_button.on("click", [this](toolkit::EventArgs) { fold_or_unfold_products(); });
}

std::string TreeTabs::shown_tab() const {
    return toolkit::text_of(tab_bar.prop("modelValue"));
}

void TreeTabs::toggle_filter() {
    const bool shown = filter_input.visible();
    // Hiding goes through filter_products so that the saved expansion comes back too. That method
    // does not touch the input, whose text is emptied separately.
    if (shown) {
        filter_products("");
        filter_input.prop("modelValue", "");
    }
    show_filter_on(filter_button_, !shown);
    filter_input.visible(!shown);
}

void TreeTabs::filter_products(std::string text) {
    const models::ListPtr& products = documents_.product_tree.data;
    if (!text.empty()) {
        // Saved once per filter: when "a" becomes "ab", the second call finds keys saved and
        // leaves them, else it would store the expansion made for "a".
        if (!expanded_before_filter_) expanded_before_filter_ = product_tree.prop("expanded");
        product_tree.prop("expanded", opened_for_filter(products, text));
    } else if (expanded_before_filter_) {
        product_tree.prop("expanded",
                          expanded_after_filter(*expanded_before_filter_, products, product_tree.prop("selected")));
        // Reset so that the next filter saves the keys of its own time; emptying an empty filter
        // again then leaves the expansion alone.
        expanded_before_filter_.reset();
    }
    // Comes last because the text is moved away here and opened_for_filter still reads it above.
    toolkit::tree_filter(product_tree, std::move(text));
}

void TreeTabs::refresh_products() const { product_view_.refresh(); }

void TreeTabs::fold_or_unfold_products() {
    // Acts on the keys as they stand, filtered or not. The saved ones stay as they are, so
    // emptying the filter drops what a press did meanwhile.
    product_tree.prop("expanded", fold_or_unfold(product_tree.prop("expanded"), *documents_.product_tree.data));
}

}  // namespace kestrova::ui
