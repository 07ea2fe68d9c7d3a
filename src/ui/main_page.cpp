/*
 * Builds the page "/" as a tree of elements and wires them to the state and to their handlers.
 * build_main_page first brings the user trees and marks up to date, then adds the layout and lets
 * the builders hang their parts on the layout or on the central content, with pointers to many of
 * them kept in the shared MainPage. After that, control comes in through events: a tab click goes
 * to tabsChange, a choice in a tree to selectTreeItm or selectLessonItm, and the handlers reach
 * the elements through that MainPage. The header titles instead follow bindings that read their
 * labels from the state.
 */
#include "ui/main_page.hpp"

#include "ui/about_dialog.hpp"
#include "ui/body_backdrop.hpp"
#include "ui/bookmarks.hpp"
#include "ui/content_view.hpp"
#include "ui/main_page_elements.hpp"
#include "ui/main_page_regions.hpp"
#include "ui/lesson_item_viewing.hpp"
#include "ui/navigation.hpp"
#include "ui/tab_switch.hpp"
#include "ui/tree_filter.hpp"
#include "ui/rename_dialog.hpp"
#include "ui/toolkit/tree_view.hpp"
#include "ui/tree_nodes.hpp"
#include "ui/user_trees.hpp"

#include <memory>
#include <stdexcept>

namespace kestrova::ui {
namespace {

using toolkit::Element;
using toolkit::Json;

// Editor paragraphs get their spacing; the page client's root fills the window.
constexpr const char* add_css = ".q-editor p { padding-bottom: 10px; } #app { width: 100%; height: 100%; }";

Json text_or_null(const models::Value& value) {
    return value.is_text() ? Json(std::string(value.as_text())) : Json();
}

void style_page(toolkit::Page& page, const models::Colors& colors) {
    page.add_css(add_css);
    page.colors({{"primary", colors.primary}, {"secondary", colors.secondary}, {"accent", colors.accent},
                 {"dark", colors.dark}, {"positive", colors.positive}, {"negative", colors.negative},
                 {"info", colors.info}, {"warning", colors.warning}});
    page.body_style(body_layout_style);
    page.body_style(body_backdrop_style(colors));
}

toolkit::TreeOptions tree_options(const char* selected_color, const char* no_nodes_label, const char* no_results_label) {
    toolkit::TreeOptions options;
    options.accordion = true;
    options.selected_color = selected_color;
    options.no_nodes_label = no_nodes_label;
    options.no_results_label = no_results_label;
    return options;
}

// The name must equal that of the panel's tab ("t", "b" or "l"): q-tab-panels shows the panel
// whose name matches its modelValue.
Element& add_tree_panel(Element& panels, const char* name) {
    return panels.add("q-tab-panel").props({{"name", name}}).classes("bg-secondary q-pt-none");
}

void build_left_drawer(MainPage& ui, Element& layout) {
    app::AppState& state = ui.state;
    const models::List& products = *state.data_tree.data;
    // Checked before the drawer is added, because front() needs a non-empty list and the first
    // node's id is used further down to open it. When this throws, the user trees are already
    // loaded and the layout is begun.
    if (products.empty() || !products.front().is_mapping())
        throw std::runtime_error("В дереве продукта нет ни одного узла: главную страницу не показать");

    ui.left_drawer = &layout.add("q-drawer")
                          .props({{"side", "left"}, {"modelValue", true}, {"behavior", "desktop"}, {"bordered", true},
                                  {"elevated", true}, {"width", 360}, {"id", "left_tree"}})
                          .classes("bg-secondary q-pa-none");
    auto& column = ui.left_drawer->add("div").classes("column no-wrap full-width");

    ui.tabs = &column.add("q-tabs").props({{"modelValue", "t"}}).classes("full-width");
    ui.tabs->add("q-tab").props({{"name", "t"}, {"icon", "home"}}).classes("text-primary");
    ui.tabs->add("q-tab").props({{"name", "b"}, {"icon", "bookmarks"}}).classes("text-green");
    ui.tabs->add("q-tab").props({{"name", "l"}, {"icon", "menu_book"}}).classes("text-purple");
    auto& panels = column.add("q-tab-panels").props({{"modelValue", "t"}}).classes("full-width bg-secondary");
    Element* tabs = ui.tabs;
    Element* shown = &panels;
    // Carries the chosen tab's name from the tabs to the panels, so a click and a modelValue set
    // from code both switch the panel. The lambdas copy plain pointers because they run after this
    // function's locals are gone.
    ui.page.bind([tabs] { return tabs->prop("modelValue"); }, [shown](const Json& tab) { shown->prop("modelValue", tab); });
    // shared_from_this works only because build_main_page made the MainPage with make_shared. The
    // handlers' copies of self keep it alive after start_ui drops its own pointer.
    const MainPagePtr self = ui.shared_from_this();
    ui.tabs->on("update:modelValue", [self](toolkit::EventArgs event) {
        const Json tab = event.value();
        return tabsChange(self, tab.is_string() ? tab.get<std::string>() : std::string());
    });
    // One handler serves the product tree and the bookmark tree, so choosing a bookmark takes the
    // same path as choosing a product node.
    auto select_product = [self](toolkit::EventArgs event) { return selectTreeItm(self, node_id_of(event.value())); };

    auto& products_panel = add_tree_panel(panels, "t");
    ui.base_filter = &products_panel.add("q-input")
                          .props({{"modelValue", ""}, {"placeholder", "Фильтр"}})
                          .classes("full-width q-ma-none q-pa-none")
                          .on("update:modelValue", [self](toolkit::EventArgs event) -> boost::asio::awaitable<void> {
                              // A value that is not text, such as null from a cleared field,
                              // becomes an empty filter.
                              const Json text = event.value();
                              filter_baseTree(*self, text.is_string() ? text.get<std::string>() : std::string());
                              co_return;
                          });
    ui.baseTree = &toolkit::add_tree(products_panel, Json(), tree_options("blue", "", "Ни чего такого нет"));
    ui.baseTree->on("update:selected", select_product);
    refresh_tree(*ui.baseTree, products);
    // Only the first root is asked to open; an id that is not text is passed as null.
    toolkit::tree_expand(*ui.baseTree, text_or_null(products.front().mapping().get("id")));

    auto& bookmarks_panel = add_tree_panel(panels, "b");
    bookmarks_panel.add("div").classes("text-h5 text-bold").text("Закладки");
    ui.bookMarkTree = &toolkit::add_tree(bookmarks_panel, Json(), tree_options("green", "...", ""));
    ui.bookMarkTree->on("update:selected", select_product);
    refresh_tree(*ui.bookMarkTree, *state.data_bookmark.data);

    auto& lessons_panel = add_tree_panel(panels, "l");
    ui.lessonsTree = &toolkit::add_tree(lessons_panel, Json(), tree_options("purple", "...", ""));
    ui.lessonsTree->on("update:selected", [self](toolkit::EventArgs event) {
        return selectLessonItm(self, node_id_of(event.value()));
    });
    refresh_tree(*ui.lessonsTree, *state.data_lessons.data);
    // Unlike the product tree, which starts from one open root, the lesson tree starts with all
    // the ids that tree_ids returns marked as expanded.
    ui.lessonsTree->prop("expanded", tree_ids(*state.data_lessons.data));
    ui.up_media = &lessons_panel.add("q-uploader")
                       .props({{"color", "purple"}, {"multiple", true},
                               {"accept", ".jpeg,.png,.mp3,.wav,.ogg,.mp4,.m4v,.webm,.txt,.md,.html"}})
                       .classes("full-width")
                       .style("max-width: 100%");

    ui.base_filter->visible(false);
    ui.up_media->visible(false);
}

void build_dialogs(MainPage& ui, Element& content) {
    // This local only refers to elements that live under content, so the addresses kept in ui stay
    // valid after it is gone.
    const RenameDialog rename = build_rename_dialog(content);
    ui.dialog_rename = &rename.dialog;
    ui.rname_input = &rename.input;
    ui.dialog_info = &build_about_dialog(content, ui.state, build_maker());
}

void build_header(const MainPagePtr& ui, Element& layout) {
    app::AppState& state = ui->state;
    ui->main_header = &layout.add("q-header").props({{"elevated", true}}).classes("bg-primary text-white");
    auto& row = ui->main_header->add("div")
                    .classes("row items-center justify-between no-wrap q-pl-md q-pr-none")
                    .style("height: 96px");
    // The icon route serves the product's icon, or the program's own.
    row.add("img").props({{"src", "/favicon.ico"}, {"alt", ""}}).style("width: 56px");

    set_head_title(*ui, state.data_tree.cur_id, state.data_tree);
    auto& titles = row.add("div").classes("column no-wrap items-center");
    auto& parent_title = titles.add("div").classes("text-center").style("font-size: 1.25rem");
    auto& current_title = titles.add("div").classes("text-bold text-center").style("font-size: 1.5rem").text(state.main_title);
    const models::AppData* app_data = &state.data_app;
    // The titles follow the state: code that changes name_par or name_cur need not touch these
    // elements. A parent label that is null or empty hides the upper line, so no blank row is left
    // above the current title.
    ui->page.bind([app_data] { return text_or_null(app_data->name_par); }, [&parent_title](const Json& label) {
        const std::string text = label.is_string() ? label.get<std::string>() : std::string();
        parent_title.text(text);
        parent_title.visible(!text.empty());
    });
    // Null keeps the text that stands. If name_cur goes null, "A", null, the line shows
    // main_title, then "A", and stays at "A".
    ui->page.bind([app_data] { return text_or_null(app_data->name_cur); }, [&current_title](const Json& label) {
        if (label.is_string()) current_title.text(label.get<std::string>());
    });

    row.add("q-btn")
        .props({{"flat", true}, {"round", true}, {"icon", "info"}, {"color", "white"}, {"size", "1.25rem"}})
        .on("click", [ui](toolkit::EventArgs) { return show_info(ui); });
}

}  // namespace

MainPagePtr build_main_page(toolkit::Page& page, app::AppState& state) {
    auto ui = std::make_shared<MainPage>(page, state);
    page.title(state.main_title);
    // The order matters: the marks are aligned with the bookmarks just loaded, and
    // build_left_drawer later fills the tree views from this same state.
    load_user_trees(state);
    show_set_aside_files(page, state);
    align_marks_with_bookmarks(state);
    style_page(page, state.product.color());

    auto& layout = page.add("q-layout").props({{"view", "hHh LpR fFf"}});
    auto& main_area = layout.add("q-page-container").add("q-page").style("display: grid; margin: 0; padding: 0");
    // Centred by auto margins, which stop at the top when the content is taller than
    // the area, instead of pushing it under the header.
    auto& content = main_area.add("div").classes("full-width column no-wrap items-center")
                        .style("margin: auto 0; padding: 0");

    build_right_tool_column(*ui, layout);
    build_floating_tool_columns(*ui, content);
    build_left_drawer(*ui, layout);
    build_central_area(*ui, content);
    build_zoom_row(*ui, content);
    build_dialogs(*ui, content);
    build_color_panel(*ui, content);
    build_drawer_toggle(*ui, content);
    build_header(ui, layout);
    return ui;
}

boost::asio::awaitable<void> start_ui(toolkit::Page& page, app::AppState& state) {
    // The returned pointer may be dropped, since the handlers hold their own copies. Nothing is
    // awaited here; the function is a coroutine only to return the awaitable its signature
    // promises.
    build_main_page(page, state);
    co_return;
}

}  // namespace kestrova::ui
