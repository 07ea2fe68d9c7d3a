/*
 * Passes the user's clicks to the lesson editor and puts what comes back on the page. Most
 * handlers are one call to the editor, given the selected id where it needs one, with the outcome
 * handed to show(), which ends by telling the listeners. Renaming and starting a new lesson first
 * wait for a dialog, so they are coroutines. Removing or restoring an item and starting a new
 * lesson also call show_changed_lesson(), after show(). A removed item is held by deletions_ until
 * it is restored or its kept files are deleted.
 */
#include "ui/lesson/lesson_editing.hpp"

#include "toolkit/tree_view.hpp"
#include "ui/lesson/new_lesson_dialog.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/navigation/tree_nodes.hpp"

#include <spdlog/spdlog.h>

#include <optional>
#include <utility>

namespace kestrova::ui {
namespace {

using toolkit::Element;
using toolkit::Json;

// Normal: purple outline and icon on white. Pressed, while the box is shown: white
// outline and icon on purple.
void show_upload_button_pressed(Element& button, bool pressed) {
    button.prop("color", pressed ? "white" : "purple");
    // Classes add up, so the other background has to be taken off before the new one is put on.
    if (pressed) button.remove_classes("bg-white").classes("bg-purple");
    else button.remove_classes("bg-purple").classes("bg-white");
}

}  // namespace

// The member order in the header matters: deletions_ comes after editor_, which its restore
// callback uses, so the editor is there before it and is destroyed after it.
LessonEditing::LessonEditing(toolkit::Page& page, Element& content, const state::RunSettings& run,
                             state::Documents& documents, const state::ProgramFlags& flags, const EditedParts& parts)
    : page_(page), run_(run), documents_(documents), flags_(flags), lesson_tree_(parts.tree_tabs.lesson_tree),
      uploader_(parts.tree_tabs.media_uploader), upload_button_(parts.tool_columns.lesson.upload_button),
      rename_(parts.dialogs.rename), lesson_items_(parts.lesson_items), new_lesson_(build_new_lesson_dialog(content)),
      editor_(documents.lesson, run.user_directory),
      deletions_(
          page, parts.tool_columns.lesson.delete_button,
          [this](lesson::Deletion& deletion) {
              show(editor_.restore(deletion));
              show_changed_lesson();
          },
          [](lesson::Deletion& deletion) { lesson::delete_kept_files(deletion); }) {
    const LessonToolColumn& buttons = parts.tool_columns.lesson;
    parts.tool_columns.product.add_to_lesson_button.on("click", [this] { add_resource(); });
    buttons.new_folder_button.on("click", [this] { add_folder(); });
    buttons.new_text_button.on("click", [this] { add_text_note(); });
    buttons.upload_button.on("click", [this] { toggle_uploader(); });
    // Handlers that are coroutines return their awaitable to the toolkit. It starts only when
    // awaited, so a call that dropped it would do nothing.
    buttons.rename_button.on("click", [this] { return rename_selected(); });
    buttons.move_up_button.on("click", [this] { move_selected(lesson::MoveDirection::up); });
    buttons.move_down_button.on("click", [this] { move_selected(lesson::MoveDirection::down); });
    buttons.delete_button.on("click", [this] { return remove_selected(); });
    buttons.new_lesson_button.on("click", [this] { return ask_for_new_lesson(); });
    // Received straight into the lesson folder: taking a file in is then a rename.
    uploader_.on_upload(run.user_directory, [this](http::UploadedFile file) { return receive(std::move(file)); });
}

// Anything but a text id, such as no selection, becomes an empty string, and the editor is given
// that.
std::string LessonEditing::selected_id() const {
    const models::Value id = node_id_of(lesson_tree_.prop("selected"));
    return id.is_text() ? std::string(id.as_text()) : std::string();
}

// In the order of the placement: the silent selection, the item shown while the
// lesson tab is open, the view refreshed from its list; then the toast.
void LessonEditing::show(const lesson::EditOutcome& outcome) {
    if (outcome.placed_selected_silently) toolkit::tree_select(lesson_tree_, Json(outcome.placed));
    if (!outcome.placed.empty() && flags_.current_tab == "l") lesson_items_.load(outcome.placed);
    if (!outcome.expand.empty()) toolkit::tree_expand(lesson_tree_, Json(outcome.expand));
    if (outcome.changed) refresh_tree(lesson_tree_, *documents_.lesson.data);
    if (outcome.notice) page_.notify(outcome.notice->text, outcome.notice->role, outcome.notice->multi_line);
    // Told after every outcome, also one that changed nothing, such as a refused upload, so a
    // listener has to cope with an unchanged lesson. They come last and find the tree view already
    // refreshed.
    for (const auto& told : after_edit_) told();
}

void LessonEditing::after_edit(std::function<void()> told) { after_edit_.push_back(std::move(told)); }

void LessonEditing::add_resource() { show(editor_.add_resource(documents_.product_tree, selected_id())); }

void LessonEditing::add_folder() { show(editor_.add_folder()); }

void LessonEditing::add_text_note() { show(editor_.add_text_note(selected_id())); }

void LessonEditing::toggle_uploader() {
    // The box itself is asked for its state, so there is no second flag to keep in step. The value
    // is read before the change because the button's look depends on it too.
    const bool shown = uploader_.visible();
    if (shown) uploader_.call("reset");
    uploader_.visible(!shown);
    show_upload_button_pressed(upload_button_, !shown);
}

boost::asio::awaitable<http::UploadVerdict> LessonEditing::receive(http::UploadedFile file) {
    // The selection is read as each file arrives, so files of one upload can follow a selection
    // that changes between them.
    lesson::EditOutcome outcome = editor_.add_received_file(selected_id(), file.name, file.path);
    if (!outcome.failed) {
        show(outcome);
        co_return http::UploadVerdict{};
    }
    // The box tells of it with the answer's reason: no toast of our own beside it.
    std::string reason = outcome.notice ? outcome.notice->text : "Не удалось сохранить файл";
    outcome.notice.reset();
    // A failed outcome is still shown, without its notice, so whatever else it carries reaches the
    // page and the listeners are told.
    show(outcome);
    co_return http::UploadVerdict::refusal(std::move(reason));
}

boost::asio::awaitable<void> LessonEditing::rename_selected() {
    const std::string id = selected_id();
    const std::optional<std::string> label = editor_.label_to_rename(id);
    // With no label to offer for this id, the dialog is not opened at all.
    if (!label) co_return;
    rename_.input.prop("modelValue", *label);
    rename_.dialog.open();
    const Json answer = co_await rename_.dialog.result();
    // Only a text answer other than "No" is a new label; after anything else the item stays as it
    // is.
    if (!answer.is_string() || answer.get<std::string>() == "No") co_return;
    show(editor_.rename(id, answer.get<std::string>()));
}

void LessonEditing::move_selected(lesson::MoveDirection direction) { show(editor_.move(selected_id(), direction)); }

boost::asio::awaitable<void> LessonEditing::remove_selected() {
    lesson::EditOutcome outcome = editor_.remove_undoably(selected_id());
    if (outcome.ask_new_lesson) {
        co_await ask_for_new_lesson();
        co_return;
    }
    // A deletion's toast is the one that offers to take it back.
    std::optional<lesson::Notice> notice;
    // std::exchange leaves the outcome's notice empty. A plain move would leave the optional
    // engaged with a moved-from notice, and show() would raise a second toast from it.
    if (outcome.deletion) notice = std::exchange(outcome.notice, std::nullopt);
    show(outcome);
    show_changed_lesson();
    // The last use of the outcome: the deletion moves into the offer, which from here on decides
    // between restoring the item and deleting its files.
    if (outcome.deletion) deletions_.offer(notice ? notice->text : std::string(), std::move(*outcome.deletion));
}

boost::asio::awaitable<void> LessonEditing::ask_for_new_lesson() {
    new_lesson_.open();
    const Json answer = co_await new_lesson_.result();
    // Compared with true itself, so false, null or any other result leaves the lesson alone.
    if (answer != Json(true)) co_return;
    show(editor_.start_new_lesson());
    show_changed_lesson();
}

void LessonEditing::show_changed_lesson() {
    // Elsewhere the central area shows a product node, which no lesson edit touches.
    if (flags_.current_tab == "l") lesson_items_.show_changed_lesson();
}

}  // namespace kestrova::ui
