/*
 * Builds the tool buttons around the main page: the right drawer, the floating columns that go
 * with the three left tabs, and the button that toggles the left drawer. The builders add elements
 * under the parent they are given and keep pointers in MainPage to those that other code changes
 * later; the tab switch, for one, shows and hides the three panels through them. Clicks reach the
 * handlers through shared_from_this(), so the page must already be owned by a shared pointer when
 * a builder runs.
 */
#include "ui/main_page_regions.hpp"
#include "ui/bookmarks.hpp"
#include "ui/drawing_overlay.hpp"
#include "ui/navigation.hpp"
#include "ui/page_action.hpp"
#include "ui/presentation.hpp"
#include "ui/tool_button.hpp"
#include "ui/tree_filter.hpp"
#include "ui/tree_fold.hpp"

namespace kestrova::ui {
namespace {

// The inner {x, y} turns into a JSON array because its first item is not a string, so 5 and 0 go
// out as the offset [5, 0].
toolkit::Element& add_floating(toolkit::Element& content, const char* position, int x, int y) {
    return content.add("q-page-sticky").props({{"position", position}, {"offset", {x, y}}});
}

// The right column's buttons are larger than the other tool buttons.
constexpr const char* right_column_size = "12px";

toolkit::Element& add_button_column(toolkit::Element& parent) {
    return parent.add("div").classes("column no-wrap items-center").style("gap: 8px");
}

// A function of the page alone, as page_action is given elsewhere; the right drawer, the tree
// column and the bookmark column share it.
void bookmark_current(MainPage& ui) { add_bookmark(ui); }
void remove_selected_bookmark(MainPage& ui) { del_bookmark(ui); }

}  // namespace

void build_right_tool_column(MainPage& ui, toolkit::Element& layout) {
    // The "desktop" behavior keeps the drawer beside the content on narrow screens too, where
    // Quasar would otherwise turn it into an overlay.
    auto& drawer = layout.add("q-drawer")
                       .props({{"side", "right"}, {"modelValue", true}, {"behavior", "desktop"}, {"bordered", true},
                               {"width", 56}})
                       .classes("bg-secondary q-pa-sm");
    // With justify-between the two groups added below are pushed apart, the first to the top edge
    // and the second to the bottom.
    auto& column = drawer.add("div").classes("column no-wrap justify-between items-center full-height");

    const MainPagePtr self = ui.shared_from_this();
    auto& top = add_button_column(column);
    add_tool_button(top, "fullscreen").prop("size", right_column_size).on("click", page_action(self, fullscreen));

    auto& bottom = add_button_column(column);
    ui.btn_view_paint = &add_tool_button(bottom, "brush", "red")
                             .prop("size", right_column_size)
                             .on("click", page_action(self, view_paint));
    add_tool_button(bottom, "turned_in", "green")
        .prop("size", right_column_size)
        .on("click", page_action(self, bookmark_current));
    // Takes the shared page rather than a reference, hence a lambda that hands its result back to
    // the toolkit instead of page_action.
    ui.btn_preview = &add_tool_button(bottom, "keyboard_arrow_up")
                          .prop("size", right_column_size)
                          .on("click", [self](toolkit::EventArgs) { return prew_res(self); });
    // Children appear in the order they are added, which puts the counter between the up and down
    // buttons.
    ui.numer_lable = &bottom.add("div").classes("text-center").style("font-size: 0.75rem; color: #3874c8");
    ui.btn_next = &add_tool_button(bottom, "keyboard_arrow_down")
                       .prop("size", right_column_size)
                       .on("click", [self](toolkit::EventArgs) { return next_res(self); });
    ui.btn_level_up = &with_fill(add_tool_button(bottom, "reply").prop("size", right_column_size), "")
                           .on("click", [self](toolkit::EventArgs) { return level_up(self); });

    // The binding's lambdas hold raw pointers into the page state and the element tree, so both
    // must stay in place as long as the binding runs.
    const app::AppState* state = &ui.state;
    toolkit::Element* counter = ui.numer_lable;
    // The label follows the state by itself, so code that moves through the resources only has to
    // set numer. It must convert to a JSON string: get<std::string>() throws on any other type.
    ui.page.bind([state] { return toolkit::Json(state->data_ui.numer); },
                 [counter](const toolkit::Json& numer) { counter->text(numer.get<std::string>()); });
}

// Puts the three tab columns into one holder, where hiding two leaves the third in their place.
// All three pointers must be set before the first tab switch, which goes through each of them
// without a null check.
void build_floating_tool_columns(MainPage& ui, toolkit::Element& content) {
    ui.tabs_panel = &add_floating(content, "left", 5, 0);
    auto& holder = ui.tabs_panel->add("div").classes("column no-wrap");

    ui.tree_panel = &add_button_column(holder);
    const MainPagePtr self = ui.shared_from_this();
    ui.btn_filter = &with_tooltip(add_tool_button(*ui.tree_panel, "filter_alt"), "Включить/выключить фильтр")
                         .on("click", page_action(self, view_filter));
    ui.btn_fold = &with_tooltip(add_tool_button(*ui.tree_panel, "unfold_more"), "Развернуть/свернуть")
                       .on("click", page_action(self, exapand_baseTree));
    add_separator(*ui.tree_panel);
    with_tooltip(add_tool_button(*ui.tree_panel, "turned_in", "green"), "Добавить в закладки")
        .on("click", page_action(self, bookmark_current));
    with_tooltip(add_tool_button(*ui.tree_panel, "add_to_queue", "purple"), "Добавить в «Мой урок»");

    ui.bookmarks_panel = &add_button_column(holder);
    with_tooltip(add_tool_button(*ui.bookmarks_panel, "turned_in", "green"), "Добавить в закладки")
        .on("click", page_action(self, bookmark_current));
    with_tooltip(add_tool_button(*ui.bookmarks_panel, "remove_circle", "green"), "Удалить из закладок")
        .on("click", page_action(self, remove_selected_bookmark));
    with_tooltip(add_tool_button(*ui.bookmarks_panel, "clear", "green"), "Очистить закладки")
        .on("click", page_action(self, clear_bookmarks));

    ui.lessons_panel = &add_button_column(holder);
    auto& lessons = *ui.lessons_panel;
    // Captures the column by reference, which is enough because the lambda is used only during
    // this call.
    auto lesson_button = [&lessons](const char* icon, const char* tooltip) -> toolkit::Element& {
        return with_tooltip(add_tool_button(lessons, icon, "purple"), tooltip);
    };
    lesson_button("note_add", "Новый урок");
    lesson_button("upload", "Загрузить урок");
    lesson_button("download", "Сохранить урок");
    add_separator(lessons);
    lesson_button("create_new_folder", "Создать папку");
    add_separator(lessons);
    ui.btn_upload = &lesson_button("add_circle", "Загрузить медиа файл");
    lesson_button("notes", "Создать текстовый блок");
    add_separator(lessons);
    lesson_button("border_color", "Переименовать выбранное");
    add_separator(lessons);
    lesson_button("arrow_upward", "Переместить вверх");
    lesson_button("arrow_downward", "Переместить вниз");
    add_separator(lessons);
    lesson_button("delete", "Удалить выбранное");

    // The tree column is the one shown at first. The other two exist from the start with their
    // buttons and are only flagged hidden, so a tab switch flips flags and builds nothing.
    ui.bookmarks_panel->visible(false);
    ui.lessons_panel->visible(false);
}

void build_drawer_toggle(MainPage& ui, toolkit::Element& content) {
    ui.toggle_btn = &add_floating(content, "bottom-left", 0, 0);
    ui.toggle_btn->add("q-btn")
        .props({{"color", "secondary"}, {"textColor", "blue"}, {"icon", "more_horiz"}})
        .style("width: 56px")
        .on("click", page_action(ui.shared_from_this(), left_toggle));
}

}  // namespace kestrova::ui
