#pragma once
// The lesson tab's editing: the buttons of the lesson tool column, the product tab's
// "add to my lesson" button, the media upload box and its button, the rename and
// new-lesson dialogs. Each handler asks the lesson editor for the edit and shows what
// it says: the lesson tree view refreshed from its list, a toast, a selection.
#include "http/uploaded_file.hpp"
#include "lesson/item_moves.hpp"
#include "lesson/lesson_editor.hpp"
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "state/run_settings.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/page.hpp"
#include "ui/dialogs/dialogs.hpp"
#include "ui/navigation/lesson_items.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/shared/undo_offers.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>
#include <vector>

namespace kestrova::ui {

// The parts the lesson editing works with.
struct EditedParts {
    const TabToolColumns& tool_columns;
    const TreeTabs& tree_tabs;
    Dialogs& dialogs;
    LessonItems& lesson_items;
};

class LessonEditing {
public:
    // The new-lesson dialog goes into content.
    LessonEditing(toolkit::Page& page, toolkit::Element& content, const state::RunSettings& run,
                  state::Documents& documents, const state::ProgramFlags& flags, const EditedParts& parts);
    LessonEditing(const LessonEditing&) = delete;
    LessonEditing& operator=(const LessonEditing&) = delete;

    void add_resource();
    void add_folder();
    void add_text_note();
    // The upload button: shows the upload box, or hides it and empties its list.
    void toggle_uploader();
    // A file that could not be kept refuses the upload, so the box shows it failed.
    boost::asio::awaitable<http::UploadVerdict> receive(http::UploadedFile file);
    // Asks for the selected item's new label; the id is the one selected when asked.
    boost::asio::awaitable<void> rename_selected();
    void move_selected(lesson::MoveDirection direction);
    // The lesson root selected asks for a new lesson instead. The toast's "Отменить"
    // brings the item back, its file kept aside until the toast has gone.
    boost::asio::awaitable<void> remove_selected();
    // Asks first; a new lesson only after "Я согласен".
    boost::asio::awaitable<void> ask_for_new_lesson();

    // Told after each edit has been shown; every part told that asks.
    void after_edit(std::function<void()> told);

private:
    [[nodiscard]] std::string selected_id() const;
    void show(const lesson::EditOutcome& outcome);
    // The lesson lost or got back items: what the central area shows of it follows.
    void show_changed_lesson();

    toolkit::Page& page_;
    const state::RunSettings& run_;
    state::Documents& documents_;
    const state::ProgramFlags& flags_;
    toolkit::Element& lesson_tree_;
    toolkit::Element& uploader_;
    toolkit::Element& upload_button_;
    RenameDialog& rename_;
    LessonItems& lesson_items_;
    toolkit::Dialog& new_lesson_;
    lesson::LessonEditor editor_;
    UndoOffers<lesson::Deletion> deletions_;
    std::vector<std::function<void()>> after_edit_;
};

}  // namespace kestrova::ui
