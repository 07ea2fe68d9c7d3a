#pragma once
// The lesson tab's search: the field over the lesson tree, searching the lesson's own
// index of item labels and notes. A hit shows its label and the folders that hold
// it; it opens as a click in the lesson tree would.
#include "lesson/lesson_search.hpp"
#include "state/documents.hpp"
#include "toolkit/page.hpp"
#include "ui/navigation/lesson_items.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/search/search_field.hpp"

#include <optional>
#include <string>

namespace kestrova::ui {

// The item's label and the labels of the folders holding it, the lesson root first;
// none for an id the lesson does not hold.
std::optional<HitTitle> lesson_hit_title(const models::List& lesson_nodes, const std::string& id);

class LessonItemSearch {
public:
    // Without the lesson's search the field is there and finds nothing.
    LessonItemSearch(toolkit::Page& page, const state::Documents& documents, lesson::LessonSearch* search,
                     const LessonToolColumn& tools, TreeTabs& tree_tabs, LessonItems& items);
    LessonItemSearch(const LessonItemSearch&) = delete;
    LessonItemSearch& operator=(const LessonItemSearch&) = delete;

private:
    SearchSource source();

    const state::Documents& documents_;
    lesson::LessonSearch* search_;
    LessonItems& items_;

public:
    // Last: its source reads the members above.
    SearchField field;
};

}  // namespace kestrova::ui
