#include "ui/tab_switch.hpp"

#include "ui/lesson_item_viewing.hpp"
#include "ui/navigation.hpp"
#include "ui/state_capture.hpp"
#include "ui/tree_lookup.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace kestrova::ui {
namespace {

void show_tool_column(MainPage& ui, const toolkit::Element* shown) {
    for (toolkit::Element* column : {ui.tree_panel, ui.bookmarks_panel, ui.lessons_panel})
        column->visible(column == shown);
}

models::Value selection_of(const toolkit::Element& view) { return node_id_of(view.prop("selected")); }

// What the new tab shows; false for a value that is no tab.
boost::asio::awaitable<bool> show_tab(MainPagePtr ui, const std::string& tab) {
    if (tab == "t") {
        show_tool_column(*ui, ui->tree_panel);
        co_await selectTreeItm(ui, selection_of(*ui->baseTree));
    } else if (tab == "b") {
        show_tool_column(*ui, ui->bookmarks_panel);
        // Showing a resource selects it here too, bookmarked or not; only a bookmark counts.
        models::Value selected = selection_of(*ui->bookMarkTree);
        if (selected.is_text() && find_node(*ui->state.data_bookmark.data, selected.as_text()))
            co_await selectTreeItm(ui, std::move(selected));
    } else if (tab == "l") {
        show_tool_column(*ui, ui->lessons_panel);
        if (models::Value selected = selection_of(*ui->lessonsTree); !selected.is_null())
            co_await selectLessonItm(ui, std::move(selected));
    } else {
        co_return false;
    }
    co_return true;
}

}  // namespace

boost::asio::awaitable<void> tabsChange(MainPagePtr ui, std::string tab) {
    // The tab being left picks the map: the bar shows the new tab already.
    co_await serialize(*ui, ui->state.data_ui.current_tab == "l");
    empty_resource_frame(*ui);
    try {
        if (co_await show_tab(ui, tab)) ui->state.data_ui.current_tab = tab;
    } catch (const std::exception& failure) {
        spdlog::error("{}", failure.what());
    }
}

void set_tab(const MainPagePtr& ui, const std::string& tab) {
    if (ui->tabs->prop("modelValue") == tab) return;
    ui->tabs->prop("modelValue", tab);
    ui->page.timer(0, [ui, tab] { return tabsChange(ui, tab); });
}

}  // namespace kestrova::ui
