#pragma once
#include "window/window_options.hpp"

#include <webkit2/webkit2.h>

namespace kestrova::window {

// A browser context that sends the interface language and offers downloads.
WebKitWebContext* make_web_context(const WindowOptions& options);

// A view in context with the settings the main page and the resource pages rely on:
// page-requested full screen, media that starts by itself, developer tools on demand.
WebKitWebView* make_web_view(WebKitWebContext* context, const WindowOptions& options);

}  // namespace kestrova::window
