#pragma once
// Keeps the lesson's search index in step with the lesson: the whole lesson handed
// over at each page build (which reads the lesson file again), after each edit and
// after an archive's lesson was read; a note each time it is written. The index
// itself reads only what changed, on its own thread.
#include "lesson/lesson_search.hpp"
#include "state/documents.hpp"
#include "ui/lesson/lesson_archive_dialogs.hpp"
#include "ui/lesson/lesson_editing.hpp"
#include "ui/lesson/lesson_viewer.hpp"

#include <string>

namespace kestrova::ui {

class LessonIndexing {
public:
    // Without the lesson's search nothing is handed over.
    LessonIndexing(lesson::LessonSearch* search, const state::Documents& documents, LessonEditing& editing,
                   LessonViewer& viewer, LessonArchiveDialogs& archives);
    LessonIndexing(const LessonIndexing&) = delete;
    LessonIndexing& operator=(const LessonIndexing&) = delete;

private:
    void hand_over_lesson();
    void hand_over_note(const std::string& id);

    lesson::LessonSearch* search_;
    const state::Documents& documents_;
};

}  // namespace kestrova::ui
