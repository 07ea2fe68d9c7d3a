#include "ui/bookmarks/bookmarks.hpp"

#include "models/tree_lookup.hpp"
#include "models/tree_marks.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/navigation/tree_nodes.hpp"
#include "ui/shared/plain_handler.hpp"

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

models::Value field_of(const models::Mapping* node, std::string_view key) { return node ? node->get(key) : models::Value(); }

}  // namespace

Bookmarks::Bookmarks(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
                     const TreeTabs& tree_tabs, const RightToolColumn& tools, const TabToolColumns& tool_columns)
    : page_(page),
      run_(run),
      documents_(documents),
      product_tree_(tree_tabs.product_tree),
      bookmark_tree_(tree_tabs.bookmark_tree) {
    for (toolkit::Element* button :
         {&tools.bookmark_button, &tool_columns.product.bookmark_button, &tool_columns.bookmarks.add_button})
        button->on("click", plain_handler([this](toolkit::EventArgs) { add(); }));
    tool_columns.bookmarks.remove_button.on("click", plain_handler([this](toolkit::EventArgs) { remove_selected(); }));
    tool_columns.bookmarks.clear_button.on("click", plain_handler([this](toolkit::EventArgs) { clear(); }));
}

// The marks go to the catalogue before the list goes to its file. Neither write
// stops the change: each logs its own failure, and what is in memory stands.
void Bookmarks::save_marks() {
    refresh_tree(product_tree_, *documents_.product_tree.data);
    documents_.catalogue.save_data();
}

void Bookmarks::save_list() {
    documents_.bookmarks.save(run_.bookmarks_file());
    refresh_tree(bookmark_tree_, *documents_.bookmarks.data);
}

bool Bookmarks::removal_failed(const std::string& reason) {
    spdlog::error(went_wrong);
    spdlog::error("{}", reason);
    page_.notify(went_wrong, "negative");
    return false;
}

bool Bookmarks::add() {
    models::BaseData& products = documents_.product_tree;
    const models::Value id = products.cur_id;
    if (!id.is_text() || id.as_text().empty()) return false;

    const models::Mapping* node = models::find_node(*products.data, id.as_text());
    const models::Value label = field_of(node, "label");
    const models::Value url = field_of(node, "url");
    const std::string label_text = models::text_of(label);
    if (!url.is_text()) {
        page_.notify("Закладку нельзя поставить на тему только на ресурс", "negative");
        return false;
    }
    models::List& bookmarks = *documents_.bookmarks.data;
    if (find_bookmark(bookmarks, id) != bookmarks.end()) {
        page_.notify("Такая закладка «" + label_text + "» уже существует", "negative");
        return false;
    }
    models::Mapping bookmark{
        {"id", id}, {"label", label}, {"url", url}, {"type", models::Value()}, {"parent", field_of(node, "parent")}};

    models::mark_node(*products.data, id, bookmark_icon);
    save_marks();
    bookmarks.emplace_back(std::move(bookmark));
    save_list();
    page_.notify("Вы добавили закладку \n«" + label_text + "»", "positive");
    return true;
}

bool Bookmarks::remove_selected() {
    try {
        const models::Value id = node_id_of(bookmark_tree_.prop("selected"));
        if (id.is_null()) return removal_failed("в списке закладок ничего не выбрано");
        models::List& bookmarks = *documents_.bookmarks.data;
        const auto found = find_bookmark(bookmarks, id);
        if (found == bookmarks.end())
            return removal_failed("ресурса «" + std::string(id.as_text()) + "» нет среди закладок");
        // The product node may have lost its mark or be gone: the bookmark goes all the same.
        models::mark_node(*documents_.product_tree.data, id, bookmark_icon, false);
        save_marks();
        bookmarks.erase(found);
        save_list();
        page_.notify("Закладка успешно удалена", "positive");
        return true;
    } catch (const std::exception& failure) {
        return removal_failed(failure.what());
    }
}

void Bookmarks::clear() {
    models::clear_marks(*documents_.product_tree.data, bookmark_icon);
    save_marks();
    documents_.bookmarks.data->clear();
    save_list();
    page_.notify("Список закладок успешно очищен", "positive");
}

}  // namespace kestrova::ui
