#pragma once
// Showing the items of the lesson tree in the central area: a resource in the frame,
// a picture, a video or an audio file through the lesson's media route, a note in the
// editor, a folder as a grid of cards. The editor writes each change into the note
// it was showing, and only while it shows that note.
#include "models/value.hpp"
#include "state/documents.hpp"
#include "state/run_settings.hpp"
#include "toolkit/page.hpp"
#include "ui/content/content_views.hpp"
#include "ui/layout/header.hpp"
#include "ui/navigation/lesson_items.hpp"
#include "ui/navigation/position_counter.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/resource_state/state_capture.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::ui {

// The parts the viewer shows an item with.
struct LessonViewParts {
    const TreeTabs& tree_tabs;
    const ContentViews& views;
    Header& header;
    PositionCounter& counter;
    StateCapture& capture;
};

class LessonViewer final : public LessonItems {
public:
    LessonViewer(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
                 const LessonViewParts& parts);
    LessonViewer(const LessonViewer&) = delete;
    LessonViewer& operator=(const LessonViewer&) = delete;

    void load(const std::string& id) override;
    boost::asio::awaitable<void> select(models::Value id) override;
    void show_changed_lesson() override;

    // Told of each item shown, once it is selected in the lesson tree view.
    void follow_with(std::function<void(const std::string& id)> follow);

    // The editor's change: written whole into the note shown, if one is.
    void save_note(const std::string& html);
    // Told of each note written, by its item's id.
    void after_note_saved(std::function<void(const std::string& id)> told);

private:
    void show_media(toolkit::Element& view, const std::string& url);
    void show_note(const models::Mapping& item, const std::string& url);
    boost::asio::awaitable<void> put_note_in_editor(std::uint64_t showing, std::filesystem::path file,
                                                    std::string html);
    void put_in_editor(std::string html, std::filesystem::path file);
    void show_note_refused(const std::string& notice);
    void note_not_saved(const std::string& notice);
    void show_folder(const std::string& id);
    void select_in_lesson_tree(const models::Value& id);
    // Empties the central area: the item shown has gone from the lesson.
    void clear_shown();

    toolkit::Page& page_;
    const state::RunSettings& run_;
    state::Documents& documents_;
    LessonViewParts parts_;
    // Counts the items shown, so a note that is made ready after another item was
    // shown is not put in the editor.
    std::uint64_t showing_ = 0;
    // The note the editor shows and writes to; none while it shows no note.
    std::optional<std::filesystem::path> note_file_;
    // A save of the note shown failed and said so; cleared by the next that succeeds.
    bool note_write_failed_ = false;
    // The item shown was cleared away by a deletion, which may yet be taken back.
    bool cleared_ = false;
    std::function<void(const std::string& id)> follow_;
    std::function<void(const std::string& id)> note_saved_;
};

}  // namespace kestrova::ui
