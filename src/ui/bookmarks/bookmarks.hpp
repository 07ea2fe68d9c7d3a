#pragma once
// Bookmarks: a flat list of marked resources of the product tree, kept in the user's
// folder, and the mark ("bookmark" icon) on each marked node, kept in the catalogue.
// Every change writes the catalogue first, then the list; a list that cannot be
// written takes the change back, marks included.
#include "models/tree_marks.hpp"
#include "state/documents.hpp"
#include "state/run_settings.hpp"
#include "toolkit/page.hpp"
#include "ui/layout/right_tool_column.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/shared/undo_offers.hpp"

#include <string>

namespace kestrova::ui {

class Bookmarks {
public:
    Bookmarks(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
              const TreeTabs& tree_tabs, const RightToolColumn& tools, const TabToolColumns& tool_columns);
    Bookmarks(const Bookmarks&) = delete;
    Bookmarks& operator=(const Bookmarks&) = delete;

    // Bookmarks the product tree's current node, whatever tab is shown; true when a
    // bookmark was added.
    bool add();
    // Removes the bookmark selected in the bookmark view; true when one was removed.
    bool remove_selected();
    // Removes every bookmark and every mark, without asking; the toast's "Отменить"
    // brings them back as they were.
    void clear();

private:
    // What a clear took: the list in its order, and the marks with the nodes they were on.
    struct Cleared {
        models::List bookmarks;
        models::MarkChanges marks;
    };
    void bring_back(Cleared& cleared);

    void save_marks();
    bool save_list();
    bool operation_failed(const std::string& reason);
    bool list_not_saved(const models::MarkChanges& marks);

    toolkit::Page& page_;
    const state::RunSettings& run_;
    state::Documents& documents_;
    const TreeTabs& tree_tabs_;  // shows the marks
    toolkit::Element& bookmark_tree_;
    UndoOffers<Cleared> clears_;
};

// At a page build: the product tree's marks are made to agree with the bookmark list,
// which two writes one after the other can leave apart; the catalogue is written
// when that changed a mark.
void align_marks_with_bookmarks(state::Documents& documents);

}  // namespace kestrova::ui
