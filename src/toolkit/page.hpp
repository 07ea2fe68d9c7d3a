#pragma once
// One load of a page: its element tree and the queue of messages to its client.
// Messages made before the client connects wait and go out on connect, in order.
// Everything here runs on the one loop thread.
#include "models/expected.hpp"
#include "toolkit/class_list.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"
#include "toolkit/first_screen.hpp"
#include "toolkit/json.hpp"
#include "toolkit/message_pieces.hpp"
#include "toolkit/style_map.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <concepts>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrova::http {
class WebSocket;
}

namespace kestrova::toolkit {

using JsResult = models::Expected<Json>;

// building: the builder runs, nothing is sent; waiting: the HTML is out, the client
// has not connected yet; connected / disconnected: with or without a socket.
enum class PageLink { building, waiting, connected, disconnected, closed };

struct Download {
    std::filesystem::path file;
    std::string filename;
};

class Page;

// Hands work to a page's loop from any thread (a worker packing an archive, a
// download): the work runs on the loop, after which the page sends what changed.
// It is dropped when the page is gone or closed by then. Copy it freely; make it on
// the loop (Page::poster) and give it to the worker.
class PagePoster {
public:
    void post(std::function<void()> work) const;

private:
    friend class Page;
    PagePoster(boost::asio::io_context& loop, std::weak_ptr<Page> page) : loop_(&loop), page_(std::move(page)) {}
    boost::asio::io_context* loop_;
    std::weak_ptr<Page> page_;
};

class Page : public std::enable_shared_from_this<Page> {
public:
    Page(boost::asio::io_context& loop, std::string id);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    [[nodiscard]] const std::string& id() const { return id_; }
    [[nodiscard]] boost::asio::io_context& loop() const { return loop_; }
    [[nodiscard]] Element& root() { return *root_; }
    Element& add(std::string tag) { return root_->add(std::move(tag)); }
    [[nodiscard]] Element* find(int element_id) const;
    [[nodiscard]] std::size_t element_count() const { return elements_.size(); }

    // The page as a whole.
    void title(std::string text);
    void add_css(std::string css);
    // Quasar's colour roles: primary, secondary, accent, dark, positive, negative,
    // info, warning. Unset roles keep Quasar's defaults.
    void colors(const Json& roles);
    void body_classes(std::string_view add);
    void remove_body_classes(std::string_view remove);
    void body_style(std::string_view add);
    void remove_body_style(std::string_view properties);

    // Scripts. The code is an expression or the body of an async function (it may
    // use await and return a value).
    void run_js(std::string code);
    boost::asio::awaitable<JsResult> eval_js(std::string code, std::chrono::milliseconds limit);
    // Calls a script function with arguments, each written as a JSON literal:
    // call_js("(text, size) => show(text, size)", text, 12). Nothing that an
    // argument holds can end its literal.
    template <class... Args>
    void call_js(std::string_view function, const Args&... args) {
        run_js(js_call(function, args...));
    }
    // A toast; type "positive" or "negative" (or another Quasar type). One with line
    // breaks, or asked for as multi-line, is laid out as several lines.
    void notify(std::string text, std::string type = "positive", bool multi_line = false);
    // A toast that offers one action while it is shown: a press raises the event on
    // the element (its one argument the given value) and closes the toast.
    struct ToastAction {
        std::string label;
        const Element& element;
        std::string event;
        Json argument;
    };
    void notify(std::string text, std::string type, const ToastAction& action, std::chrono::milliseconds shown_for);
    // Offers a file to the user through a one-time address.
    void download(std::filesystem::path file, std::string filename);
    void navigate(std::string url);
    // Runs handler (a coroutine or a plain function, without arguments) once, after
    // the delay, unless the page goes away first.
    template <class F>
    requires std::invocable<F&>
    void timer(std::chrono::milliseconds delay, F handler) { start_timer(delay, to_task(std::move(handler))); }
    // The same with the delay in seconds, as a number.
    void timer(double seconds, std::function<boost::asio::awaitable<void>()> handler);
    // A dialog as a new child of parent; the q-dialog element owns it (Dialog).
    Dialog& dialog(Element& parent, DialogOptions options = {});
    // A binding of the page's root (Element::bind): it lives as long as the page.
    void bind(std::function<Json()> source, std::function<void(const Json&)> apply);
    // Sends the changed elements now.
    void update();

    // Runs work on the loop. Unlike everything else here, callable from any thread
    // for as long as this page exists; a worker that may outlive it holds a poster().
    void post(std::function<void()> work);
    [[nodiscard]] PagePoster poster();

    void close();  // cancels timers and waits; nothing is sent afterwards
    [[nodiscard]] PageLink link() const { return link_; }
    // The client said its document is going away: once the socket closes, no
    // client comes back for this page.
    [[nodiscard]] bool left() const { return left_; }
    void on_link_change(std::function<void(PageLink)> listener) { link_listener_ = std::move(listener); }
    // The first screen the client reports, taken once per page.
    void on_first_screen(std::function<void(FirstScreen)> listener) { first_screen_listener_ = std::move(listener); }
    [[nodiscard]] std::size_t queued() const { return queue_.size(); }

    // Events of one page are handled at most this many at a time: a handler that
    // waits (for a dialog, a script's answer) holds its place until it ends, and the
    // answer to a dialog is itself a later event, so one place would not do. The
    // rest wait in order, up to a count and a size; beyond those they are dropped.
    static constexpr std::size_t events_at_once = 8;
    static constexpr std::size_t waiting_events_limit = 256;
    static constexpr std::size_t waiting_events_bytes = 4 * 1024 * 1024;
    // A client message longer than one WebSocket message comes in pieces; joined, it
    // may be this long. A longer one is dropped, and the user is told.
    static constexpr std::size_t largest_client_message = 16 * 1024 * 1024;
    [[nodiscard]] std::size_t events_running() const { return events_running_; }
    [[nodiscard]] std::size_t events_waiting() const { return waiting_events_.size(); }
    [[nodiscard]] std::size_t pending_timers() const;
    [[nodiscard]] std::size_t binding_count() const { return bindings_.size(); }

private:
    friend class Element;
    friend class PageTransport;
    friend class PagePoster;
    struct Async;

    template <class F>
    static std::function<boost::asio::awaitable<void>()> to_task(F handler) {
        if constexpr (std::same_as<std::invoke_result_t<F&>, boost::asio::awaitable<void>>) return handler;
        else return [plain = std::function<void()>(std::move(handler))] { return run_plain_task(plain); };
    }
    static boost::asio::awaitable<void> run_plain_task(std::function<void()> work);

    template <class... Args>
    static std::string js_call(std::string_view function, const Args&... args) {
        std::string code = "(";
        code += function;
        code += ")(";
        bool first = true;
        ((code += (first ? "" : ", "), code += js_literal(Json(args)), first = false), ...);
        (void)first;
        code += ")";
        return code;
    }

    // Used by Element.
    int next_element_id() { return next_element_id_++; }
    void adopt(Element& element);
    void release(std::unique_ptr<Element> subtree);
    void mark_dirty(Element& element);
    void call_method(Element& element, std::string method, Json args);
    void add_binding(Element& owner, std::function<Json()> source, std::function<void(const Json&)> apply);
    // What stands for an element's JSON text prop in a message until to_text.
    std::string json_mark(int element_id, std::string_view prop);

    // Used by the transport (PageTransport).
    Json render();  // the initial data of the HTML; building -> waiting
    // The text of the initial data or of a message, with the JSON text of every
    // prop_json in its place.
    std::string to_text(const Json& message);
    void attach(std::shared_ptr<http::WebSocket> socket);
    void detach(const std::shared_ptr<http::WebSocket>& socket);
    void receive(std::string_view text);
    [[nodiscard]] std::optional<Download> take_download(std::string_view token);

    void set_link(PageLink link);
    void post_message(Json message);  // after the pending updates, keeping order
    void enqueue(const Json& message);
    // at_once: now, as another message must follow them; while_free: held back
    // while the client has not taken in what went before.
    enum class Flush { at_once, while_free };
    void flush_updates(Flush when = Flush::at_once);
    void listen_for_drain();
    void schedule_end_of_turn();
    void end_of_turn();
    void page_changed(Json fields);
    void receive_message(std::string_view text, bool joined);
    void receive_piece(protocol::ClientPiece piece);
    void wait_for_turn(std::string_view text, int element_id);
    void dispatch(int element_id, std::string name, Json args);
    void event_finished();
    // done, when given, runs once the task has ended (not when the loop is torn down).
    void spawn(std::function<boost::asio::awaitable<void>()> task, std::string what,
               std::function<void()> done = nullptr);
    void start_timer(std::chrono::steady_clock::duration delay, std::function<boost::asio::awaitable<void>()> handler);
    void run_posted(const std::function<void()>& work);
    void run_bindings();
    std::string put_json_texts(const std::string& text) const;

    struct Binding {
        int owner;  // the element it goes with
        std::function<Json()> source;
        std::function<void(const Json&)> apply;
        Json applied;
    };

    boost::asio::io_context& loop_;
    std::string id_;
    std::unique_ptr<Async> async_;
    std::unique_ptr<Element> root_;
    int next_element_id_ = 1;
    std::unordered_map<int, Element*> elements_;
    std::vector<int> dirty_;  // in the order first changed
    std::unordered_set<int> dirty_set_;
    std::vector<int> removed_;
    std::unordered_set<int> unsent_;  // added since the last update: the client has never seen them
    bool updates_held_ = false;       // changes wait for the client to take in what went before
    std::vector<std::unique_ptr<Element>> graveyard_;
    bool turn_scheduled_ = false;
    std::vector<Binding> bindings_;
    bool running_bindings_ = false;
    bool bindings_dropped_ = false;  // while running: some owners went, compact afterwards
    std::string json_mark_token_;    // unguessable, so no text can pass for a mark
    std::size_t json_marks_ = 0;     // made since the last to_text

    std::string title_;
    std::vector<std::string> css_;
    Json colors_ = Json::object();
    ClassList body_classes_;
    StyleMap body_style_;

    std::map<std::string, Download, std::less<>> downloads_;
    std::deque<std::string> queue_;
    // Client events waiting for a place (events_at_once), as the client sent them.
    std::deque<std::string> waiting_events_;
    std::size_t waiting_event_bytes_ = 0;
    bool told_of_dropped_events_ = false;
    MessagePieces pieces_{largest_client_message};
    std::size_t events_running_ = 0;
    bool starting_events_ = false;
    std::shared_ptr<http::WebSocket> socket_;
    PageLink link_ = PageLink::building;
    bool left_ = false;
    std::function<void(PageLink)> link_listener_;
    std::function<void(FirstScreen)> first_screen_listener_;
};

// The transport's side of a page: the initial data, the socket, the client's
// messages, the downloads offered. Only the page server (and tests standing in
// for it) use it.
class PageTransport {
public:
    static Json render(Page& page) { return page.render(); }
    static std::string to_text(Page& page, const Json& message) { return page.to_text(message); }
    static void attach(Page& page, std::shared_ptr<http::WebSocket> socket) { page.attach(std::move(socket)); }
    static void detach(Page& page, const std::shared_ptr<http::WebSocket>& socket) { page.detach(socket); }
    static void receive(Page& page, std::string_view text) { page.receive(text); }
    static std::optional<Download> take_download(Page& page, std::string_view token) {
        return page.take_download(token);
    }
};

}  // namespace kestrova::toolkit
