#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kestrova::window {

// Every download started in context asks where to save it with a save dialog over the
// view's window, offering the server's suggested file name.
void offer_downloads(WebKitWebContext* context);

// Responses the view cannot show are downloaded instead of being dropped.
void download_unshowable_responses(WebKitWebView* view);

}  // namespace kestrova::window
