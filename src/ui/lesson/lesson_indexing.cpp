/*
 * Listens to the parts that change the lesson and passes whole-lesson changes to the search with
 * sync() and a single saved note with update().
 */
#include "ui/lesson/lesson_indexing.hpp"

#include "lesson/searched_items.hpp"

namespace kestrova::ui {

LessonIndexing::LessonIndexing(lesson::LessonSearch* search, const state::Documents& documents,
                               LessonEditing& editing, LessonViewer& viewer, LessonArchiveDialogs& archives)
    : search_(search), documents_(documents) {
    // Returning before any listener is connected is what lets both hand-over methods use search_
    // without a check.
    if (search_ == nullptr) return;
    editing.after_edit([this] { hand_over_lesson(); });
    archives.after_load([this] { hand_over_lesson(); });
    viewer.after_note_saved([this](const std::string& id) { hand_over_note(id); });
    hand_over_lesson();
}

void LessonIndexing::hand_over_lesson() { search_->sync(lesson::searched_items(*documents_.lesson.data)); }

void LessonIndexing::hand_over_note(const std::string& id) {
    // A note whose id gives no searched item is passed over.
    if (auto item = lesson::searched_item(*documents_.lesson.data, id)) search_->update(std::move(*item));
}

}  // namespace kestrova::ui
