#include "ui/bookmarks/bookmarks.hpp"

#include "models/tree_lookup.hpp"
#include "models/tree_marks.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/navigation/tree_nodes.hpp"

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

models::Value field_of(const models::Mapping* node, std::string_view key) {
    return node ? node->get(key) : models::Value();
}

}  // namespace

Bookmarks::Bookmarks(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
                     const TreeTabs& tree_tabs, const RightToolColumn& tools, const TabToolColumns& tool_columns)
    : page_(page), run_(run), documents_(documents), tree_tabs_(tree_tabs),
      bookmark_tree_(tree_tabs.bookmark_tree),
      clears_(page, tool_columns.bookmarks.clear_button, [this](Cleared& cleared) { bring_back(cleared); },
              [](Cleared&) {}) {
    for (toolkit::Element* button :
         {&tools.bookmark_button, &tool_columns.product.bookmark_button, &tool_columns.bookmarks.add_button})
        button->on("click", [this](toolkit::EventArgs) { add(); });
    tool_columns.bookmarks.remove_button.on("click", [this](toolkit::EventArgs) { remove_selected(); });
    tool_columns.bookmarks.clear_button.on("click", [this](toolkit::EventArgs) { clear(); });
}

// The marks go to the catalogue before the list goes to its file. The catalogue may
// sit in a read-only program folder: its failure is logged by the write and the
// operation goes on, the marks then lasting until exit.
void Bookmarks::save_marks() {
    tree_tabs_.refresh_products();
    documents_.catalogue.save_data();
}

// The list is the user's own: true when it is on disk as it is in memory.
bool Bookmarks::save_list() {
    const bool saved = documents_.bookmarks.save(run_.bookmarks_file());
    refresh_tree(bookmark_tree_, *documents_.bookmarks.data);
    return saved;
}

bool Bookmarks::operation_failed(const std::string& reason) {
    spdlog::error(went_wrong);
    spdlog::error("{}", reason);
    page_.notify(went_wrong, "negative");
    return false;
}

// The list's file could not be written: the list has been put back as it was, and
// the marks go back with it, to memory and to the catalogue.
bool Bookmarks::list_not_saved(const models::MarkChanges& marks) {
    refresh_tree(bookmark_tree_, *documents_.bookmarks.data);
    models::undo_mark_changes(marks);
    save_marks();
    return operation_failed("список закладок не записан: изменение отменено");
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

    const models::MarkChanges marks = models::mark_node(*products.data, id, bookmark_icon);
    save_marks();
    bookmarks.emplace_back(std::move(bookmark));
    if (!save_list()) {
        bookmarks.pop_back();
        return list_not_saved(marks);
    }
    page_.notify("Вы добавили закладку \n«" + label_text + "»", "positive");
    return true;
}

bool Bookmarks::remove_selected() {
    try {
        const models::Value id = node_id_of(bookmark_tree_.prop("selected"));
        if (id.is_null()) return operation_failed("в списке закладок ничего не выбрано");
        models::List& bookmarks = *documents_.bookmarks.data;
        const auto found = find_bookmark(bookmarks, id);
        if (found == bookmarks.end())
            return operation_failed("ресурса «" + std::string(id.as_text()) + "» нет среди закладок");
        // The product node may have lost its mark or be gone: the bookmark goes all the same.
        const models::MarkChanges marks = models::mark_node(*documents_.product_tree.data, id, bookmark_icon, false);
        save_marks();
        const auto position = found - bookmarks.begin();
        models::Value removed = std::move(*found);
        bookmarks.erase(found);
        if (!save_list()) {
            bookmarks.insert(bookmarks.begin() + position, std::move(removed));
            return list_not_saved(marks);
        }
        page_.notify("Закладка успешно удалена", "positive");
        return true;
    } catch (const std::exception& failure) {
        return operation_failed(failure.what());
    }
}

void Bookmarks::clear() {
    const models::MarkChanges marks = models::clear_marks(*documents_.product_tree.data, bookmark_icon);
    save_marks();
    models::List& bookmarks = *documents_.bookmarks.data;
    models::List removed = std::move(bookmarks);
    bookmarks.clear();
    if (!save_list()) {
        bookmarks = std::move(removed);
        list_not_saved(marks);
        return;
    }
    clears_.offer("Список закладок успешно очищен", Cleared{std::move(removed), marks});
}

// The list comes back in its order, before any bookmark added since; the marks come
// back on the nodes that had them.
void Bookmarks::bring_back(Cleared& cleared) {
    models::List& bookmarks = *documents_.bookmarks.data;
    models::List added_since = std::move(bookmarks);
    bookmarks = std::move(cleared.bookmarks);
    for (models::Value& bookmark : added_since) {
        const models::Value id = bookmark.is_mapping() ? bookmark.mapping().get("id") : models::Value();
        if (find_bookmark(bookmarks, id) == bookmarks.end()) bookmarks.push_back(std::move(bookmark));
    }
    models::undo_mark_changes(cleared.marks);
    save_marks();
    save_list();
}

void align_marks_with_bookmarks(state::Documents& documents) {
    if (models::align_marks(*documents.product_tree.data, *documents.bookmarks.data, bookmark_icon))
        documents.catalogue.save_data();
}

}  // namespace kestrova::ui
