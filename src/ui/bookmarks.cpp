#include "ui/bookmarks.hpp"

#include "ui/navigation.hpp"
#include "ui/tree_lookup.hpp"
#include "ui/tree_nodes.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

namespace kestrova::ui {
namespace {

constexpr std::string_view bookmark_icon = "bookmark";
constexpr const char* went_wrong = "Что-то пошло не так :(";

models::List::iterator find_bookmark(models::List& bookmarks, const models::Value& id) {
    return std::find_if(bookmarks.begin(), bookmarks.end(), [&id](const models::Value& bookmark) {
        return bookmark.is_mapping() && bookmark.mapping().get("id") == id;
    });
}

// The marks go to the catalogue before the list goes to its file. The catalogue may
// sit in a read-only program folder: its failure is logged by the write and the
// operation goes on, the marks then lasting until exit.
void save_marks(MainPage& ui) {
    refresh_tree(*ui.baseTree, *ui.state.data_tree.data);
    ui.state.data_app.save_data();
}

// The list is the user's own: true when it is on disk as it is in memory.
bool save_list(MainPage& ui) {
    const bool saved = ui.state.data_bookmark.save(bookmarks_file(ui.state));
    refresh_tree(*ui.bookMarkTree, *ui.state.data_bookmark.data);
    return saved;
}

bool operation_failed(MainPage& ui, const std::string& reason) {
    spdlog::error(went_wrong);
    spdlog::error("{}", reason);
    ui.page.notify(went_wrong, "negative");
    return false;
}

// The list's file could not be written: the list has been put back as it was, and
// the marks go back with it, to memory and to the catalogue.
bool list_not_saved(MainPage& ui, const IconChanges& marks) {
    refresh_tree(*ui.bookMarkTree, *ui.state.data_bookmark.data);
    undo_icon_changes(marks);
    save_marks(ui);
    return operation_failed(ui, "список закладок не записан: изменение отменено");
}

}  // namespace

std::string bookmarks_file(const app::AppState& state) { return state.user_directory + "/my_bookmarks.m"; }

bool add_bookmark(MainPage& ui) {
    models::BaseData& products = ui.state.data_tree;
    const models::Value id = products.cur_id;
    if (!id.is_text() || id.as_text().empty()) return false;

    const models::Value label = products.id_name_dict().get(id.as_text());
    const models::Value url = products.id_url_dict().get(id.as_text());
    const std::string b_label = text_of(label);
    if (!url.is_text()) {
        ui.page.notify("Закладку нельзя поставить на тему только на ресурс", "negative");
        return false;
    }
    models::List& bookmarks = *ui.state.data_bookmark.data;
    if (find_bookmark(bookmarks, id) != bookmarks.end()) {
        ui.page.notify("Такая закладка «" + b_label + "» уже существует", "negative");
        return false;
    }
    const models::Value parent = products.id_par_dict().get(id.as_text());
    models::Mapping bookmark{{"id", id}, {"label", label}, {"url", url}, {"type", models::Value()}, {"parent", parent}};

    const IconChanges marks = itmtree_set_icon(*products.data, id, bookmark_icon);
    save_marks(ui);
    bookmarks.emplace_back(std::move(bookmark));
    if (!save_list(ui)) {
        bookmarks.pop_back();
        return list_not_saved(ui, marks);
    }
    ui.page.notify("Вы добавили закладку \n«" + b_label + "»", "positive");
    return true;
}

bool del_bookmark(MainPage& ui) {
    try {
        const models::Value id = node_id_of(ui.bookMarkTree->prop("selected"));
        if (id.is_null()) return operation_failed(ui, "в списке закладок ничего не выбрано");
        models::List& bookmarks = *ui.state.data_bookmark.data;
        const auto found = find_bookmark(bookmarks, id);
        if (found == bookmarks.end())
            return operation_failed(ui, "ресурса «" + std::string(id.as_text()) + "» нет среди закладок");
        // The product node may have lost its mark or be gone: the bookmark goes all the same.
        const IconChanges marks = itmtree_set_icon(*ui.state.data_tree.data, id, bookmark_icon, false);
        save_marks(ui);
        const auto position = found - bookmarks.begin();
        models::Value removed = std::move(*found);
        bookmarks.erase(found);
        if (!save_list(ui)) {
            bookmarks.insert(bookmarks.begin() + position, std::move(removed));
            return list_not_saved(ui, marks);
        }
        ui.page.notify("Закладка успешно удалена", "positive");
        return true;
    } catch (const std::exception& failure) {
        return operation_failed(ui, failure.what());
    }
}

void clear_bookmarks(MainPage& ui) {
    const IconChanges marks = clear_icon(*ui.state.data_tree.data, bookmark_icon);
    save_marks(ui);
    models::List& bookmarks = *ui.state.data_bookmark.data;
    models::List removed = std::move(bookmarks);
    bookmarks.clear();
    if (!save_list(ui)) {
        bookmarks = std::move(removed);
        list_not_saved(ui, marks);
        return;
    }
    ui.page.notify("Список закладок успешно очищен", "positive");
}

void align_marks_with_bookmarks(app::AppState& state) {
    if (align_icons(*state.data_tree.data, *state.data_bookmark.data, bookmark_icon)) state.data_app.save_data();
}

}  // namespace kestrova::ui
