/*
 * Runs the saving and loading of a lesson archive as jobs and shows their course in two dialogs.
 * save() and open() start a job and hand it a poster for getting work back to the page; saved()
 * and opened() end it by joining the thread and closing the dialog. Both kinds of job share the
 * one job_ thread: while it is joinable, save(), load() and open() return without doing anything.
 * load() starts no job, it only shows the choosing step, and the uploader's handler goes on from
 * there with open().
 */
#include "ui/lesson/lesson_archive_dialogs.hpp"

#include "lesson/archive_jobs.hpp"
#include "ui/navigation/tree_nodes.hpp"
#include "ui/shared/size_text.hpp"
#include "ui/shared/upload_box.hpp"
#include "ui/shared/user_trees.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace kestrova::ui {
namespace {

using toolkit::Element;

// Shared by the packing dialog and the installing step; both add their progress after it, so the
// bar stands below the spinner.
void add_wait_texts(Element& parent, const char* headline) {
    parent.add("div").classes("text-h4 text-center q-mb-md").text(headline);
    parent.add("div").classes("text-h6 text-center q-mb-lg").text("Пожалуйста подождите...");
    parent.add("div")
        .classes("row justify-center q-mb-lg")
        .add("q-spinner-dots")
        .props({{"color", "primary"}, {"size", "5em"}});
}

ArchiveProgressView add_progress(Element& parent) {
    auto& bar =
        parent.add("q-linear-progress")
            .props({{"value", 0}, {"color", "purple"}, {"size", "14px"}, {"rounded", true}, {"animationSpeed", 300}})
            .classes("q-mb-sm");
    // The minimum height keeps room for the line while its text is still empty, so the dialog does
    // not jump when the first figures come.
    auto& figures = parent.add("div").classes("text-body1 text-center text-grey-8").style("min-height: 1.5em");
    return {bar, figures};
}

// ArchiveProgressView consists of references and cannot be made empty and assigned later, so the
// caller passes an optional, which is filled here while the dialog is the return value.
toolkit::Dialog& add_packing_dialog(Element& content, std::optional<ArchiveProgressView>& progress) {
    auto& dialog = content.page().dialog(content, {.persistent = true});
    auto& card = dialog.add("q-card").classes("q-pa-lg").style("width: 720px; max-width: 90vw");
    add_wait_texts(card, "Упаковка урока");
    progress.emplace(add_progress(card));
    return dialog;
}

}  // namespace

std::string archive_progress_text(const archive::ArchiveProgress& progress) {
    // Both totals have to be zero: files that are all empty give a byte total of zero, and their
    // count is still worth showing.
    if (progress.files_total == 0 && progress.bytes_total == 0) return "";
    return std::to_string(progress.files_done) + " из " + std::to_string(progress.files_total) + " файлов, " +
           megabytes(progress.bytes_done) + " из " + megabytes(progress.bytes_total) + " МБ";
}

double archive_progress_share(const archive::ArchiveProgress& progress) {
    // Counts by bytes when their total is known: 50 of 200 gives 0.25, and 210 of 200 is held at
    // 1.0. The casts come before the division, which in whole numbers would give 0 until the end.
    if (progress.bytes_total > 0)
        return std::min(1.0, static_cast<double>(progress.bytes_done) / static_cast<double>(progress.bytes_total));
    // Without bytes to count, the files stand in: 3 of 4 gives 0.75. Each total is tested before
    // it is divided by.
    if (progress.files_total > 0)
        return std::min(1.0, static_cast<double>(progress.files_done) / static_cast<double>(progress.files_total));
    return 0.0;
}

void ArchiveProgressView::show(const archive::ArchiveProgress& progress) const {
    bar.prop("value", archive_progress_share(progress));
    figures.text(archive_progress_text(progress));
}

// The dialogs are built once and used again, so without this a second job would open with the
// figures of the one before.
void ArchiveProgressView::reset() const { show({}); }

// The loading dialog holds both of its steps in one card, and showing one while hiding the other
// is how it moves on. It is built with the choosing step visible.
LessonArchiveDialogElements LessonArchiveDialogElements::build(Element& content) {
    std::optional<ArchiveProgressView> packing_progress;
    toolkit::Dialog& packing = add_packing_dialog(content, packing_progress);

    auto& loading = content.page().dialog(content, {.persistent = true});
    auto& card = loading.add("q-card").classes("q-pa-lg").style("width: 720px; max-width: 90vw");
    auto& choosing = card.add("div").classes("column items-stretch");
    auto& uploader = choosing.add("q-uploader")
                         .props({{"color", "purple"}, {"accept", ".lesson"}, {"maxFiles", 1}, {"label", "Файл урока"}})
                         .classes("full-width");
    speak_as_the_program(uploader, "Загружается только файл урока (.lesson)");
    auto& cancel = choosing.add("div")
                       .classes("row justify-center q-mt-md")
                       .add("q-btn")
                       .props({{"label", "Отмена"}, {"color", "primary"}, {"flat", true}, {"noCaps", true}});
    auto& installing = card.add("div");
    add_wait_texts(installing, "Идёт установка урока");
    ArchiveProgressView installing_progress = add_progress(installing);
    installing.visible(false);
    // add_packing_dialog has filled the optional by now, so it can be dereferenced. The values
    // follow the order of the struct's members.
    return {packing, *packing_progress, loading, choosing, uploader, cancel, installing, installing_progress};
}

// The handlers capture this, so the object has to stay where it was built; the deleted copy
// operations see to that. The tree tabs are kept by reference and have to outlive it.
LessonArchiveDialogs::LessonArchiveDialogs(toolkit::Page& page, state::ProgramState& state, Element& content,
                                           const LessonToolColumn& tools, const TreeTabs& tree_tabs)
    : LessonArchiveDialogElements(build(content)), page_(page), state_(state), tree_tabs_(tree_tabs) {
    tools.save_lesson_button.on("click", [this] { save(); });
    tools.load_lesson_button.on("click", [this] { load(); });
    cancel_button.on("click", [this] { loading.close(); });
    // Received in the scratch folder, where unpacking takes the archive from.
    // The outcome is shown by toasts once the archive is unpacked.
    uploader.on_upload(folders().scratch_folder(),
                       [this](http::UploadedFile upload) -> boost::asio::awaitable<http::UploadVerdict> {
                           // open() only starts the job, so the upload is answered at once and not
                           // held until the archive is unpacked.
                           open(std::move(upload));
                           co_return http::UploadVerdict{};
                       });
}

// A std::jthread that is still joinable joins in its own destructor, so leaving job_ alone would
// wait just the same; it has to be detached first.
LessonArchiveDialogs::~LessonArchiveDialogs() {
    // Joining here would hold the loop until the job ends; the job owns what it uses.
    if (job_.joinable()) job_.detach();
}

lesson::LessonFolders LessonArchiveDialogs::folders() const {
    return {state_.run.program_directory, state_.run.user_directory};
}

void LessonArchiveDialogs::save() {
    if (job_.joinable()) return;  // the dialog is up; a click cannot come, a script's could
    const lesson::LessonFolders where = folders();
    // The archive holds the tree shown: a lesson file that cannot be written would put
    // an older lesson in it.
    if (!state_.documents.lesson.save(where.lesson_file()) || !lesson::prepare_scratch_folder_for_saving(where)) {
        page_.notify("Произошла ошибка при сохранения файла", "negative");
        return;
    }
    packing_progress.reset();
    packing.open();
    // The job's function captures this poster by value, so it does not depend on this call's local
    // variable, which is gone long before the job ends.
    const toolkit::PagePoster poster = page_.poster();
    job_ = lesson::start_lesson_packing(
        where, [poster](std::function<void()> work) { poster.post(std::move(work)); },
        {.progress = [this](const archive::ArchiveProgress& progress) { show_progress(packing_progress, progress); },
         .done = [this](bool ok) { saved(ok); }});
}

// Has to run on the page's side, not on the worker, since a thread cannot join itself. The join
// also makes job_ free again for the next save or load.
void LessonArchiveDialogs::saved(bool ok) {
    job_.join();
    packing.close();
    if (!ok) {
        page_.notify("Произошла ошибка при сохранения файла", "negative");
        return;
    }
    page_.download(folders().saved_archive(), "мой_урок.lesson");
}

// One time stamp serves both dialogs, as only one job runs at a time. After a report shown at 0
// ms, those at 40 and 90 ms are dropped and the one at 130 ms is shown. Reports carry running
// totals, so a later one makes up for those dropped.
void LessonArchiveDialogs::show_progress(const ArchiveProgressView& view, const archive::ArchiveProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (now - progress_shown_ < std::chrono::milliseconds(100)) return;
    progress_shown_ = now;
    view.show(progress);
}

void LessonArchiveDialogs::load() {
    if (job_.joinable()) return;
    // The load before this one left the dialog at its installing step, so the first step has to be
    // brought back.
    choosing_step.visible(true);
    installing_step.visible(false);
    installing_progress.reset();
    loading.open();
}

void LessonArchiveDialogs::open(http::UploadedFile upload) {
    // The dialog may have been cancelled while the file was still on its way; such an archive is
    // not installed.
    if (job_.joinable() || !loading.is_open()) return;
    choosing_step.visible(false);
    installing_step.visible(true);
    const toolkit::PagePoster poster = page_.poster();
    job_ = lesson::start_lesson_unpacking(
        folders(), upload.name, upload.path,
        [poster](std::function<void()> work) { poster.post(std::move(work)); },
        {.progress = [this](const archive::ArchiveProgress& progress) { show_progress(installing_progress, progress); },
         .done = [this](bool ok) { opened(ok); }});
}

// Holds one listener: a second call replaces the first, unlike LessonEditing::after_edit, which
// collects them.
void LessonArchiveDialogs::after_load(std::function<void()> told) { after_load_ = std::move(told); }

void LessonArchiveDialogs::opened(bool ok) {
    job_.join();
    if (ok) {
        page_.notify("Урок успешно загружен", "positive");
        // The lesson is read first, because the tree view and the listener after it both work from
        // the documents' list.
        load_lesson_tree(state_);
        show_set_aside_files(page_, state_.flags);
        const models::List& nodes = *state_.documents.lesson.data;
        refresh_tree(tree_tabs_.lesson_tree, nodes);
        tree_tabs_.lesson_tree.prop("expanded", tree_ids(nodes));
        if (after_load_) after_load_();
    } else {
        page_.notify("Произошла ошибка при загрузке урока", "negative");
    }
    // Closed after a failure as well: the dialog is persistent, and its cancel button is hidden
    // with the choosing step.
    loading.close();
}

}  // namespace kestrova::ui
