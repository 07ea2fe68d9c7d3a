/*
 * Three columns of tool buttons are built side by side in one sticky holder, and switching tabs
 * only changes which of them is visible. Each builder returns references to its buttons, and no
 * click handlers are attached here. The product column starts visible and the other two hidden,
 * until show_column_of is called with a tab's value.
 */
#include "ui/navigation/tab_tool_columns.hpp"

#include "ui/shared/tool_button.hpp"

namespace kestrova::ui {
namespace {

toolkit::Element& add_button_column(toolkit::Element& parent) {
    return parent.add("div").classes("column no-wrap items-center").style("gap: 8px");
}

ProductToolColumn build_product_column(toolkit::Element& holder) {
    auto& column = add_button_column(holder);
    auto& search = with_tooltip(add_tool_button(column, "search"), "Поиск по тексту ресурсов");
    auto& filter = with_tooltip(add_tool_button(column, "filter_alt"), "Включить/выключить фильтр");
    auto& fold = with_tooltip(add_tool_button(column, "unfold_more"), "Развернуть/свернуть");
    add_separator(column);
    auto& bookmark = with_tooltip(add_tool_button(column, "turned_in", "green"), "Добавить в закладки");
    auto& add_to_lesson = with_tooltip(add_tool_button(column, "add_to_queue", "purple"), "Добавить в «Мой урок»");
    // The members are filled by position, so this order must match the fields of
    // ProductToolColumn. Swapping two buttons would still compile and would give each the other's
    // role.
    return {column, search, filter, fold, bookmark, add_to_lesson};
}

BookmarkToolColumn build_bookmark_column(toolkit::Element& holder) {
    auto& column = add_button_column(holder);
    auto& add = with_tooltip(add_tool_button(column, "turned_in", "green"), "Добавить в закладки");
    auto& remove = with_tooltip(add_tool_button(column, "remove_circle", "green"), "Удалить из закладок");
    auto& clear = with_tooltip(add_tool_button(column, "clear", "green"), "Очистить закладки");
    // Hidden from the start, because the product column is the one shown first.
    column.visible(false).made_at_first_show();
    return {column, add, remove, clear};
}

LessonToolColumn build_lesson_column(toolkit::Element& holder) {
    auto& column = add_button_column(holder);
    // The explicit return type matters: without it the lambda would deduce a plain Element and try
    // to return a copy instead of the button in the page.
    auto button = [&column](const char* icon, const char* tooltip) -> toolkit::Element& {
        return with_tooltip(add_tool_button(column, icon, "purple"), tooltip);
    };
    auto& search = button("search", "Поиск по уроку");
    add_separator(column);
    auto& new_lesson = button("note_add", "Новый урок");
    auto& load_lesson = button("upload", "Загрузить урок");
    auto& save_lesson = button("download", "Сохранить урок");
    add_separator(column);
    auto& new_folder = button("create_new_folder", "Создать папку");
    add_separator(column);
    auto& upload = button("add_circle", "Загрузить медиа файл");
    auto& new_text = button("notes", "Создать текстовый блок");
    add_separator(column);
    auto& rename = button("border_color", "Переименовать выбранное");
    add_separator(column);
    auto& move_up = button("arrow_upward", "Переместить вверх");
    auto& move_down = button("arrow_downward", "Переместить вниз");
    add_separator(column);
    auto& remove = button("delete", "Удалить выбранное");
    column.visible(false).made_at_first_show();
    // Again filled by position: a button added above needs its place both here and in
    // LessonToolColumn, in the same order.
    return {column, search, new_lesson, load_lesson, save_lesson, new_folder,
            upload, new_text, rename, move_up, move_down, remove};
}

}  // namespace

TabToolColumns TabToolColumns::build(toolkit::Element& content) {
    auto& holder =
        content.add("q-page-sticky").props({{"position", "left"}, {"offset", {5, 0}}}).classes("tool-columns");
    auto& columns = holder.add("div").classes("column no-wrap");
    auto product = build_product_column(columns);
    auto bookmarks = build_bookmark_column(columns);
    auto lesson = build_lesson_column(columns);
    return {holder, product, bookmarks, lesson};
}

// Each column is set on every call, so no record of the previous tab is needed. For "b" the three
// values are false, true, false; a value that is none of the three hides them all.
void TabToolColumns::show_column_of(const std::string& tab) const {
    product.column.visible(tab == "t");
    bookmarks.column.visible(tab == "b");
    lesson.column.visible(tab == "l");
}

}  // namespace kestrova::ui
