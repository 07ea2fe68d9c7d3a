#pragma once
// Interface flags of the whole process. They outlive every rebuild of the main page,
// so a reload comes back to the same drawer, tab and captured resource states.
#include <map>
#include <string>

namespace kestrova::ui {

// State key ("{app_uid}_state_{id}") → the state text a resource page gave.
using ResourceStates = std::map<std::string, std::string>;

struct UiData {
    bool is_left_drawer_visible = true;
    bool is_full_screen = false;
    bool is_image_fullscreen = false;
    std::string numer;              // the position counter, "3 | 12"
    std::string current_tab = "t";  // the tab whose content was last shown
    ResourceStates resources_state;
    ResourceStates lessons_state;
};

}  // namespace kestrova::ui
