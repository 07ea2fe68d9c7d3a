#pragma once
// Capture and restore of a resource page's inner state around every change of the
// current node: the state is asked of the page just before it is left and handed
// back when the page for the same node reports that it has loaded. The states live
// in memory for the life of the process, in the resource map (product tree,
// bookmarks, folder cards) or the lesson map (lesson items).
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "state/run_settings.hpp"
#include "toolkit/page.hpp"
#include "ui/content/content_views.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>

namespace kestrova::ui {

// How long a capture waits for the page's answer.
inline constexpr std::chrono::milliseconds capture_limit{500};

// Which tree's current node a capture or restore is about.
enum class StateTree { products, lesson };

class StateCapture {
public:
    StateCapture(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                 state::ProgramFlags& flags, const ContentViews& views);
    StateCapture(const StateCapture&) = delete;
    StateCapture& operator=(const StateCapture&) = delete;

    // Captures the state of the node now current in the tree into its map. True when
    // the page answered, whether or not anything was stored; false when nothing was
    // asked or the asking failed.
    boost::asio::awaitable<bool> capture(StateTree tree);

    // Arranges the restore for the node now current in the tree: true when a restore
    // script was put in the page.
    bool restore(StateTree tree);

    // Removes a restore still waiting for its page, before another node is loaded.
    void drop_pending_restore();

private:
    toolkit::Page& page_;
    const state::RunSettings& run_;
    const state::Documents& documents_;
    state::ProgramFlags& flags_;
    const ContentViews& views_;
};

}  // namespace kestrova::ui
