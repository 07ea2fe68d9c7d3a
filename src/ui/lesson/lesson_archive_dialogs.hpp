#pragma once
// "Сохранить урок" and "Загрузить урок": the lesson folder packed into a ".lesson"
// archive and offered as a download, and an archive received and unpacked into it.
// Both run on a worker thread while a persistent dialog shows how far they are.
#include "archive/archive_progress.hpp"
#include "http/uploaded_file.hpp"
#include "lesson/lesson_folders.hpp"
#include "state/program_state.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kestrova::ui {

// "12 из 40 файлов, 3,5 из 120,0 МБ"; empty before the totals are known.
std::string archive_progress_text(const archive::ArchiveProgress& progress);

// The share of the bytes done, 0 to 1.
double archive_progress_share(const archive::ArchiveProgress& progress);

// A wait dialog's progress: a bar and a line of figures.
struct ArchiveProgressView {
    toolkit::Element& bar;
    toolkit::Element& figures;

    void show(const archive::ArchiveProgress& progress) const;
    void reset() const;
};

// The two dialogs: packing (a wait with progress), and loading in two steps: the
// archive chosen, then the wait with progress while it is installed.
struct LessonArchiveDialogElements {
    static LessonArchiveDialogElements build(toolkit::Element& content);

    toolkit::Dialog& packing;
    ArchiveProgressView packing_progress;
    toolkit::Dialog& loading;
    toolkit::Element& choosing_step;
    toolkit::Element& uploader;
    toolkit::Element& cancel_button;
    toolkit::Element& installing_step;
    ArchiveProgressView installing_progress;
};

class LessonArchiveDialogs : public LessonArchiveDialogElements {
public:
    LessonArchiveDialogs(toolkit::Page& page, state::ProgramState& state, toolkit::Element& content,
                         const LessonToolColumn& tools, const TreeTabs& tree_tabs);
    // A job still running goes on without the page: its outcome is dropped.
    ~LessonArchiveDialogs();
    LessonArchiveDialogs(const LessonArchiveDialogs&) = delete;
    LessonArchiveDialogs& operator=(const LessonArchiveDialogs&) = delete;

    // save_lesson: the lesson file written, the folder packed, the archive offered.
    void save();
    // load_lesson: opens the two-step load dialog.
    void load();
    // open_lesson: the received archive unpacked and the lesson read again.
    void open(http::UploadedFile upload);
    // Told once an archive's lesson has been read into the tree.
    void after_load(std::function<void()> told);

private:
    [[nodiscard]] lesson::LessonFolders folders() const;
    void saved(bool ok);
    void opened(bool ok);
    // At most every tenth of a second: the page has clicks to answer meanwhile.
    void show_progress(const ArchiveProgressView& view, const archive::ArchiveProgress& progress);

    toolkit::Page& page_;
    state::ProgramState& state_;
    const TreeTabs& tree_tabs_;
    std::jthread job_;
    std::chrono::steady_clock::time_point progress_shown_;
    std::function<void()> after_load_;
};

}  // namespace kestrova::ui
