#pragma once
// The flags of the running program. They outlive every rebuild of the main page, so
// a reload comes back to the same drawer and captured resource states (the tab starts
// on the product again).
#include <map>
#include <string>
#include <vector>

namespace kestrova::state {

// State key ("{app_uid}_state_{id}") → the state text a resource page gave.
using ResourceStates = std::map<std::string, std::string>;

struct ProgramFlags {
    bool drawer_shown = true;
    bool full_screen = false;
    bool picture_full_screen = false;
    std::string current_tab = "t";  // the tab whose content was last shown
    // The lesson being given from start to end, and the item it stands on.
    bool lesson_playback = false;
    std::string playback_step;
    ResourceStates resource_states;
    ResourceStates lesson_states;
    // Toasts naming the user's files that did not load and were moved aside; the next
    // page build shows them once.
    std::vector<std::string> set_aside_files;
};

}  // namespace kestrova::state
