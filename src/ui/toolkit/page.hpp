#pragma once
// One load of a page: its element tree and the queue of messages to its client.
// Messages made before the client connects wait and go out on connect, in order.
// Everything here runs on the one loop thread.
#include "models/expected.hpp"
#include "ui/toolkit/class_list.hpp"
#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/json.hpp"
#include "ui/toolkit/style_map.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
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

namespace kestrova::ui::toolkit {

using JsResult = models::Expected<Json>;

// building: the builder runs, nothing is sent; waiting: the HTML is out, the client
// has not connected yet; connected / disconnected: with or without a socket.
enum class PageLink { building, waiting, connected, disconnected, closed };

struct Download {
    std::filesystem::path file;
    std::string filename;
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
    // A toast; type "positive" or "negative" (or another Quasar type); may hold line breaks.
    void notify(std::string text, std::string type = "positive");
    // Offers a file to the user through a one-time address.
    void download(std::filesystem::path file, std::string filename);
    void navigate(std::string url);
    // Runs handler once, seconds from now, unless the page goes away first.
    void timer(double seconds, std::function<boost::asio::awaitable<void>()> handler);
    Dialog& dialog(Element& parent, DialogOptions options = {});
    // Keeps the page in step with a value it does not own: apply runs now with the
    // source's value, and again whenever the value differs from the one last applied.
    // Sources are read before every sending of updates, which follows every event,
    // handler and timer, so a change made anywhere on the loop shows.
    void bind(std::function<Json()> source, std::function<void(const Json&)> apply);
    // Sends the changed elements now.
    void update();

    // The transport's side.
    Json render();                 // the initial data of the HTML; building -> waiting
    // The text of the initial data or of a message, with the JSON text of every
    // prop_json in its place.
    std::string to_text(const Json& message);
    void attach(std::shared_ptr<http::WebSocket> socket);
    void detach(const std::shared_ptr<http::WebSocket>& socket);
    void receive(std::string_view text);
    void close();                  // cancels timers and waits; nothing is sent afterwards
    [[nodiscard]] PageLink link() const { return link_; }
    void on_link_change(std::function<void(PageLink)> listener) { link_listener_ = std::move(listener); }
    [[nodiscard]] std::optional<Download> take_download(std::string_view token);
    [[nodiscard]] std::size_t queued() const { return queue_.size(); }
    [[nodiscard]] std::size_t pending_timers() const;

    // Used by Element.
    int next_element_id() { return next_element_id_++; }
    void adopt(Element& element);
    void release(std::unique_ptr<Element> subtree);
    void mark_dirty(Element& element);
    void call_method(Element& element, std::string method, Json args);
    // What stands for an element's JSON text prop in a message until to_text.
    std::string json_mark(int element_id, std::string_view prop);

private:
    struct Async;
    void set_link(PageLink link);
    void post_message(Json message);   // after the pending updates, keeping order
    void enqueue(const Json& message);
    void flush_updates();
    void schedule_end_of_turn();
    void end_of_turn();
    void page_changed(Json fields);
    void dispatch(int element_id, std::string name, Json args);
    void spawn(std::function<boost::asio::awaitable<void>()> task, std::string what);
    void run_bindings();
    std::string put_json_texts(const std::string& text) const;

    struct Binding {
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
    std::vector<int> dirty_;                 // in the order first changed
    std::unordered_set<int> dirty_set_;
    std::vector<int> removed_;
    std::vector<std::unique_ptr<Element>> graveyard_;
    bool turn_scheduled_ = false;
    std::vector<Binding> bindings_;
    bool running_bindings_ = false;
    std::string json_mark_token_;   // unguessable, so no text can pass for a mark
    std::size_t json_marks_ = 0;    // made since the last to_text

    std::string title_;
    std::vector<std::string> css_;
    Json colors_ = Json::object();
    ClassList body_classes_;
    StyleMap body_style_;

    std::vector<std::unique_ptr<Dialog>> dialogs_;
    std::map<std::string, Download, std::less<>> downloads_;
    std::deque<std::string> queue_;
    std::shared_ptr<http::WebSocket> socket_;
    PageLink link_ = PageLink::building;
    std::function<void(PageLink)> link_listener_;
};

}  // namespace kestrova::ui::toolkit
