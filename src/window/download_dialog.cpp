/*
 * Connects WebKit's download signals so that the user picks the place for a file before it is
 * written. A response the view cannot show is turned into a download, the context announces it,
 * and three handlers then follow that download to its end. The save dialog does not block: it
 * carries a reference to the download, and its response handler later sets the destination or
 * cancels. A mark left on the download object tells the finishing handler that a failure came
 * first.
 */
#include "window/download_dialog.hpp"

#include "window/download_file_name.hpp"

#include <spdlog/spdlog.h>

#include <string>

namespace kestrova::window {

namespace {

constexpr const char* kDownloadKey = "kestrova-download";
constexpr const char* kFailedKey = "kestrova-download-failed";

void on_save_response(GtkDialog* dialog, gint response, gpointer) {
    auto* download = static_cast<WebKitDownload*>(g_object_get_data(G_OBJECT(dialog), kDownloadKey));
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog));
        // The dialog has already asked before replacing a file.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri);
        g_free(uri);
    } else {
        // Any other response cancels, including the one GTK sends when the dialog is closed
        // without a button.
        webkit_download_cancel(download);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));  // drops the dialog's reference to the download
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (view == nullptr) {  // its window has closed: nobody to ask
        webkit_download_cancel(download);
        return TRUE;
    }
    // For a view outside any window this returns the topmost widget, which need not be a window,
    // hence the check before the cast below.
    GtkWidget* parent = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Сохранить файл", gtk_widget_is_toplevel(parent) ? GTK_WINDOW(parent) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
        "_Отмена", GTK_RESPONSE_CANCEL, "_Сохранить", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
        gtk_file_chooser_set_current_folder(chooser, folder);
    }
    // A missing suggestion becomes an empty string, which download_file_name() turns into "файл".
    gtk_file_chooser_set_current_name(chooser, download_file_name(suggested != nullptr ? suggested : "").c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    g_object_set_data_full(G_OBJECT(dialog), kDownloadKey, g_object_ref(download), g_object_unref);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), nullptr);
    gtk_widget_show(dialog);
    // Answered later, when the user has chosen: the download waits until then.
    return TRUE;
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    // Set before the check for cancellation, because WebKit emits "finished" after "failed" too,
    // and a cancelled download must not be logged as saved.
    g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
    spdlog::warn("Не удалось сохранить файл");
    spdlog::warn("{}", error->message);
}

void on_download_finished(WebKitDownload* download, gpointer) {
    if (g_object_get_data(G_OBJECT(download), kFailedKey) != nullptr) return;
    const gchar* destination = webkit_download_get_destination(download);
    // Gives null when the URI does not name a local file; the log line then shows the URI itself.
    gchar* path = destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    spdlog::info("Файл сохранён: {}", path != nullptr ? path : (destination != nullptr ? destination : ""));
    g_free(path);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the decision to WebKit's default handling, so navigations and new windows are
    // unaffected.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    // The download this starts reaches the dialog through the context's "download-started" signal,
    // so offer_downloads() must have been called on the view's context.
    webkit_policy_decision_download(decision);
    return TRUE;
}

}  // namespace

void offer_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void download_unshowable_responses(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace kestrova::window
