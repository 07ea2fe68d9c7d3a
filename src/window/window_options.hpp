#pragma once
#include <string>

namespace kestrova::window {

// What the start-up hands to the native window; plain values, no toolkit types.
struct WindowOptions {
    std::string title;
    std::string url;
    std::string icon_path;  // .ico or .png; a missing or unreadable file leaves the default icon
    int width = 1280;       // size when not maximised
    int height = 900;
    bool maximized = true;
    bool resizable = true;
    bool developer_tools = false;  // inspector and its shortcuts (F12, Ctrl+Shift+I)
    std::string language = "ru";   // the browser's preferred language
};

}  // namespace kestrova::window
