#pragma once
// The page scripts of src/ui/scripts, built into the program.
#include <string_view>

namespace kestrova::ui::scripts {

// resizeJS: fits the resource frame and the drawing canvas to the free space.
extern const std::string_view resize_js;
// A function of one text: records that address in the page's history.
extern const std::string_view change_route_js;
// Pauses the video and audio players.
extern const std::string_view pause_players_js;

}  // namespace kestrova::ui::scripts
