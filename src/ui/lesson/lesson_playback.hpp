#pragma once
// Giving the lesson: while the playback button is on, next and previous (and the
// presenter keys) walk the whole lesson in reading order, across its folders, the
// counter tells the place in the whole lesson and the lesson tree view follows the
// item shown. Every step goes the way of a click in the tree. The mode belongs to the
// program, so a reload comes back to the same step.
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "toolkit/page.hpp"
#include "ui/lesson/lesson_editing.hpp"
#include "ui/lesson/lesson_viewer.hpp"
#include "ui/navigation/navigator.hpp"
#include "ui/navigation/position_counter.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::ui {

// The parts the playback works with.
struct PlaybackParts {
    const TabToolColumns& tool_columns;
    const TreeTabs& tree_tabs;
    PositionCounter& counter;
    Navigator& navigator;
    LessonViewer& viewer;
    LessonEditing& editing;
};

class LessonPlayback {
public:
    LessonPlayback(toolkit::Page& page, state::Documents& documents, state::ProgramFlags& flags,
                   const PlaybackParts& parts);
    LessonPlayback(const LessonPlayback&) = delete;
    LessonPlayback& operator=(const LessonPlayback&) = delete;

    // The button: on at the item selected (shown as it is), or at the lesson's start;
    // off back to the counting among siblings.
    boost::asio::awaitable<void> toggle();

    // After the page is built: a lesson being given opens the lesson tab on its step.
    void resume();

  private:
    void turn_on();
    void turn_off();
    void show_button_on(bool on);
    std::optional<std::string> walk_to(const models::BaseData& lesson, Navigator::LessonMove move);
    // The tree view opens the folders down to the step, and the step if it is one.
    void follow(const std::string& id);
    // An edit keeps the walk on its item, or on the next one when that is gone.
    void lesson_edited();
    std::optional<std::string> start_step() const;

    toolkit::Page& page_;
    state::Documents& documents_;
    state::ProgramFlags& flags_;
    PlaybackParts parts_;
    toolkit::Element& button_;
    // The lesson's reading order as it was when last counted, so a deleted step's
    // successor can still be found.
    std::vector<std::string> order_;
};

}  // namespace kestrova::ui
