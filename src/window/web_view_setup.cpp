/*
 * Builds the two WebKit objects a window needs, the context first because the view is constructed
 * inside it. The download handlers are attached here, one to each object, and work as a pair. The
 * caller owns the returned context.
 */
#include "window/web_view_setup.hpp"

#include "window/download_dialog.hpp"

namespace kestrova::window {

WebKitWebContext* make_web_context(const WindowOptions& options) {
    WebKitWebContext* context = webkit_web_context_new();
    // WebKit reads the list up to the closing nullptr.
    const gchar* languages[] = {options.language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
    offer_downloads(context);
    return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context, const WindowOptions& options) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, options.developer_tools ? TRUE : FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "website-policies", policies, nullptr));
    // The view holds its own references to both objects, so the ones made here are released.
    g_object_unref(policies);
    g_object_unref(settings);
    download_unshowable_responses(view);
    return view;
}

}  // namespace kestrova::window
