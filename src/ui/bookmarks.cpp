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

// The marks go to the catalogue before the list goes to its file. Neither write
// stops the change: each logs its own failure, and what is in memory stands.
void save_marks(MainPage& ui) {
    refresh_tree(*ui.baseTree, *ui.state.data_tree.data);
    ui.state.data_app.save_data();
}

void save_list(MainPage& ui) {
    ui.state.data_bookmark.save(bookmarks_file(ui.state));
    refresh_tree(*ui.bookMarkTree, *ui.state.data_bookmark.data);
}

bool removal_failed(MainPage& ui, const std::string& reason) {
    spdlog::error(went_wrong);
    spdlog::error("{}", reason);
    ui.page.notify(went_wrong, "negative");
    return false;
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

    itmtree_set_icon(*products.data, id, bookmark_icon);
    save_marks(ui);
    bookmarks.emplace_back(std::move(bookmark));
    save_list(ui);
    ui.page.notify("Вы добавили закладку \n«" + b_label + "»", "positive");
    return true;
}

bool del_bookmark(MainPage& ui) {
    try {
        const models::Value id = node_id_of(ui.bookMarkTree->prop("selected"));
        if (id.is_null()) return removal_failed(ui, "в списке закладок ничего не выбрано");
        models::List& bookmarks = *ui.state.data_bookmark.data;
        const auto found = find_bookmark(bookmarks, id);
        if (found == bookmarks.end())
            return removal_failed(ui, "ресурса «" + std::string(id.as_text()) + "» нет среди закладок");
        // The product node may have lost its mark or be gone: the bookmark goes all the same.
        itmtree_set_icon(*ui.state.data_tree.data, id, bookmark_icon, false);
        save_marks(ui);
        bookmarks.erase(found);
        save_list(ui);
        ui.page.notify("Закладка успешно удалена", "positive");
        return true;
    } catch (const std::exception& failure) {
        return removal_failed(ui, failure.what());
    }
}

void clear_bookmarks(MainPage& ui) {
    clear_icon(*ui.state.data_tree.data, bookmark_icon);
    save_marks(ui);
    ui.state.data_bookmark.data->clear();
    save_list(ui);
    ui.page.notify("Список закладок успешно очищен", "positive");
}

}  // namespace kestrova::ui
