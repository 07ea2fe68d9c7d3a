#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kestrova::window {

// F12 and Ctrl+Shift+I in window open the inspector of view (besides its context menu
// item). Only for windows whose options ask for developer tools.
void offer_developer_tools(GtkWindow* window, WebKitWebView* view);

}  // namespace kestrova::window
