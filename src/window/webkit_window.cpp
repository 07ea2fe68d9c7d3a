// The native window on Linux: a GTK 3 window holding one WebKitGTK view.
#include "window/native_window.hpp"

#include "window/developer_tools.hpp"
#include "window/idle_dispatcher.hpp"
#include "window/web_view_setup.hpp"
#include "window/window_icon.hpp"
#include "models/address_for_log.hpp"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <utility>
#include <vector>

namespace kestrova::window {

namespace {

// Handlers are called from toolkit callbacks, which an exception must not cross.
template <class Handler, class... Args>
void call_guarded(const Handler& handler, const char* failure, const Args&... args) {
    try {
        handler(args...);
    } catch (const std::exception& e) {
        spdlog::error("{}", failure);
        spdlog::error("{}", e.what());
    } catch (...) {
        spdlog::error("{}", failure);
    }
}

// The widgets and plain fields belong to the window thread; calls from other threads reach them
// only as closures posted through dispatcher_. Closing goes through the "destroy" signal, which
// clears the pointers, runs the closed handlers and ends the loop.
class WebKitWindow final : public NativeWindow {
public:
    explicit WebKitWindow(WindowOptions options);
    ~WebKitWindow() override;

    void run() override;
    void post(std::function<void()> task) override;
    void toggle_fullscreen() override;
    void set_fullscreen(bool on) override;
    void close() override;
    void on_closed(std::function<void()> handler) override;
    void on_load_finished(std::function<void(const std::string& uri)> handler) override;

private:
    void apply_fullscreen(bool on);
    void window_destroyed();

    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer);

    WindowOptions options_;
    // Shared, since an idle source still waiting in the main loop holds its own reference and may
    // outlive this window.
    std::shared_ptr<IdleDispatcher> dispatcher_ = IdleDispatcher::make();
    WebKitWebContext* context_ = nullptr;
    GtkWidget* window_ = nullptr;    // nullptr once destroyed
    WebKitWebView* view_ = nullptr;  // owned by window_
    // True only while gtk_main runs inside run(); tells window_destroyed whether there is a loop
    // to quit.
    bool in_main_loop_ = false;
    // The state last asked for; a state change reported by the window manager (or by a
    // page's own full-screen request) overrides it, so a toggle starts from what is shown.
    bool fullscreen_wanted_ = false;
    std::vector<std::function<void()>> closed_handlers_;
    std::vector<std::function<void(const std::string&)>> load_handlers_;
};

WebKitWindow::WebKitWindow(WindowOptions options) : options_(std::move(options)) {
    context_ = make_web_context(options_);
    view_ = make_web_view(context_, options_);

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    window_ = GTK_WIDGET(window);
    gtk_window_set_title(window, options_.title.c_str());
    gtk_window_set_default_size(window, options_.width, options_.height);
    gtk_window_set_resizable(window, options_.resizable ? TRUE : FALSE);
    if (options_.maximized) gtk_window_maximize(window);
    apply_window_icon(window, options_.icon_path);
    // The container takes the view over, so destroying the window destroys the view too, and the
    // destructor releases only the context.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
    if (options_.developer_tools) offer_developer_tools(window, view_);

    // No "delete-event" handler: closing never asks for confirmation.
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    // This handler and the next get no pointer to the window object because they use none of its
    // fields.
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

WebKitWindow::~WebKitWindow() {
    // Comes first because queued closures hold a bare pointer to this object; shutting drops them,
    // and an idle source that fires later finds nothing to run.
    dispatcher_->shut();
    if (window_ != nullptr) {
        // Disconnected before the destroy below, which would otherwise call window_destroyed and
        // the closed handlers on an object already being taken apart. After an ordinary close
        // window_ is null and this block is skipped.
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
    }
    g_object_unref(context_);
}

void WebKitWindow::run() {
    if (window_ == nullptr) return;
    gtk_widget_show_all(window_);
    // Only starts the load; its signals are delivered once gtk_main below is running.
    webkit_web_view_load_uri(view_, options_.url.c_str());
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    in_main_loop_ = true;
    gtk_main();
    in_main_loop_ = false;
}

void WebKitWindow::post(std::function<void()> task) {
    if (!dispatcher_->post(std::move(task))) spdlog::debug("Окно закрыто, задача для него отброшена");
}

void WebKitWindow::toggle_fullscreen() {
    // The wanted state is read when the task runs, not when it is posted. Two quick toggles from a
    // normal window therefore give true, then false, even if the window manager has not answered
    // yet.
    dispatcher_->post([this] { apply_fullscreen(!fullscreen_wanted_); });
}

void WebKitWindow::set_fullscreen(bool on) {
    dispatcher_->post([this, on] { apply_fullscreen(on); });
}

void WebKitWindow::close() {
    dispatcher_->post([this] {
        // Emits "destroy" at once, so window_destroyed shuts the dispatcher from within one of its
        // own tasks. That works because run_queued does not hold its mutex while a task runs.
        if (window_ != nullptr) gtk_widget_destroy(window_);
    });
}

void WebKitWindow::on_closed(std::function<void()> handler) { closed_handlers_.push_back(std::move(handler)); }

void WebKitWindow::on_load_finished(std::function<void(const std::string& uri)> handler) {
    load_handlers_.push_back(std::move(handler));
}

void WebKitWindow::apply_fullscreen(bool on) {
    if (window_ == nullptr) return;
    fullscreen_wanted_ = on;
    if (on) {
        gtk_window_fullscreen(GTK_WINDOW(window_));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(window_));
    }
}

void WebKitWindow::window_destroyed() {
    // The pointers are cleared and the dispatcher shut before the handlers run, so a handler that
    // calls back into this object finds no dead widget, and what it posts is dropped.
    window_ = nullptr;
    view_ = nullptr;
    dispatcher_->shut();
    for (auto& handler : closed_handlers_) call_guarded(handler, "Ошибка при закрытии окна");
    // Quitting comes last, so the closed handlers have finished before run() returns. A window
    // closed before run() has no loop to quit.
    if (in_main_loop_) gtk_main_quit();
}

void WebKitWindow::on_destroy(GtkWidget*, gpointer self) { static_cast<WebKitWindow*>(self)->window_destroyed(); }

gboolean WebKitWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // The event also reports changes such as focus or maximising. Without this test, a focus
    // change arriving before a requested full screen takes effect would set the wanted state back
    // to false.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        static_cast<WebKitWindow*>(self)->fullscreen_wanted_ =
            (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    return FALSE;
}

void WebKitWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    // WebKit also reports "finished" after a failed load, so the load handlers run then too and
    // cannot take the call as a sign of success.
    if (event != WEBKIT_LOAD_FINISHED) return;
    const gchar* uri = webkit_web_view_get_uri(view);
    // Copied because the text belongs to the view and may change if a handler starts another
    // navigation. A view without an address gives an empty string.
    const std::string loaded = uri != nullptr ? uri : "";
    for (auto& handler : static_cast<WebKitWindow*>(self)->load_handlers_) {
        call_guarded(handler, "Ошибка после загрузки страницы", loaded);
    }
}

gboolean WebKitWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    // A navigation turned into a download is reported here too; it is no failure.
    if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
        !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        spdlog::warn("Страница не загрузилась: {}", models::address_for_log(uri != nullptr ? uri : ""));
        spdlog::warn("{}", error->message);
    }
    // FALSE lets WebKit go on to its default handling, which shows its own error page.
    return FALSE;
}

void WebKitWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // The program itself asked for this end, so it is neither logged as a crash nor followed by a
    // reload.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    spdlog::error("Процесс страницы завершился аварийно, страница загружается снова");
    spdlog::error("{}",
                  reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "превышен предел памяти" : "сбой процесса");
    webkit_web_view_reload(view);
}

}  // namespace

std::unique_ptr<NativeWindow> NativeWindow::create(WindowOptions options) {
    // Must precede the construction below: the check also initialises the toolkit, and the
    // constructor creates widgets straight away.
    if (!display_available()) {
        spdlog::warn("Нет дисплея, окно не открыто");
        return nullptr;
    }
    return std::make_unique<WebKitWindow>(std::move(options));
}

}  // namespace kestrova::window
