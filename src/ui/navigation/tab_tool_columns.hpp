#pragma once
// The three floating tool columns beside the left drawer, one per tab, only the shown
// tab's column visible. The parts that act on the buttons connect their clicks.
#include "toolkit/element.hpp"

#include <string>

namespace kestrova::ui {

struct ProductToolColumn {
    toolkit::Element& column;
    toolkit::Element& search_button;
    toolkit::Element& filter_button;
    toolkit::Element& fold_button;
    toolkit::Element& bookmark_button;
    toolkit::Element& add_to_lesson_button;
};

struct BookmarkToolColumn {
    toolkit::Element& column;
    toolkit::Element& add_button;
    toolkit::Element& remove_button;
    toolkit::Element& clear_button;
};

struct LessonToolColumn {
    toolkit::Element& column;
    toolkit::Element& search_button;
    toolkit::Element& new_lesson_button;
    toolkit::Element& load_lesson_button;
    toolkit::Element& save_lesson_button;
    toolkit::Element& new_folder_button;
    toolkit::Element& upload_button;
    toolkit::Element& new_text_button;
    toolkit::Element& rename_button;
    toolkit::Element& move_up_button;
    toolkit::Element& move_down_button;
    toolkit::Element& delete_button;
};

struct TabToolColumns {
    static TabToolColumns build(toolkit::Element& content);

    toolkit::Element& holder;  // hidden with the drawer
    ProductToolColumn product;
    BookmarkToolColumn bookmarks;
    LessonToolColumn lesson;

    // Shows the column of the tab "t", "b" or "l"; none for any other value.
    void show_column_of(const std::string& tab) const;
};

}  // namespace kestrova::ui
