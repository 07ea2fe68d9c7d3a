#pragma once
// One node of a page's element tree: a Quasar component ("q-btn", "q-tree", ...) or
// a plain tag ("div", "video", "iframe"), with props, classes, style, text and the
// handlers of its events. Setters mark the element changed; at the end of the
// current loop turn (or at update()) the page sends every changed element whole.
#include "http/uploaded_file.hpp"
#include "toolkit/class_list.hpp"
#include "toolkit/event_args.hpp"
#include "toolkit/json.hpp"
#include "toolkit/style_map.hpp"

#include <boost/asio/awaitable.hpp>

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::toolkit {

class Page;
class Dialog;
struct DialogOptions;

using EventHandler = std::function<boost::asio::awaitable<void>(EventArgs)>;
using UploadHandler = std::function<boost::asio::awaitable<http::UploadVerdict>(http::UploadedFile)>;

// An event handler as written at the element: a coroutine or a plain function, with
// or without the event's arguments.
template <class F>
concept EventCallable = std::invocable<F&, EventArgs> || std::invocable<F&>;

namespace detail {
boost::asio::awaitable<void> run_plain(std::function<void(EventArgs)> handler, EventArgs event);

template <class F>
EventHandler to_event_handler(F handler) {
    if constexpr (std::invocable<F&, EventArgs>) {
        if constexpr (std::same_as<std::invoke_result_t<F&, EventArgs>, boost::asio::awaitable<void>>)
            return EventHandler(std::move(handler));
        else
            return [plain = std::function<void(EventArgs)>(std::move(handler))](EventArgs event) {
                return run_plain(plain, std::move(event));
            };
    } else if constexpr (std::same_as<std::invoke_result_t<F&>, boost::asio::awaitable<void>>) {
        return [handler = std::move(handler)](EventArgs) mutable { return handler(); };
    } else {
        return [plain = std::function<void()>(std::move(handler))](EventArgs event) {
            return run_plain([plain](EventArgs) { plain(); }, std::move(event));
        };
    }
}
}  // namespace detail

class Element {
public:
    Element(Page& page, int id, std::string tag, Element* parent);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    [[nodiscard]] int id() const { return id_; }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    [[nodiscard]] Page& page() const { return page_; }
    [[nodiscard]] Element* parent() const { return parent_; }

    // Children, in order. The new child goes to its parent's default slot unless
    // slot() names another one ("header", "append", a tab panel's content, ...).
    Element& add(std::string tag);
    void remove(Element& child);
    void clear();
    // Moves a child to another place among its siblings (0: first, past the end: last),
    // with all it holds. Only the order in the page changes, and with it the Tab order.
    void move_child(Element& child, std::size_t position);
    [[nodiscard]] std::vector<Element*> children() const;

    // Props are JSON values. Names of Quasar components' props are kept in Vue's
    // camelCase, so "node-key" and "nodeKey" are one prop ("data-…" and "aria-…"
    // attributes are kept as written). A name starting with ':'
    // carries a JavaScript expression that the client evaluates (a function prop
    // such as ":filter-method").
    Element& props(const Json& object);
    Element& prop(std::string_view name, Json value);
    Element& remove_prop(std::string_view name);
    [[nodiscard]] Json prop(std::string_view name) const;  // null when absent
    [[nodiscard]] const Json& props() const { return props_; }
    // A prop whose value is JSON text made elsewhere, such as a large node list: kept
    // and sent as that text, so it is neither copied nor serialised again, and sent
    // only again after it changed. Setting the prop otherwise replaces it.
    Element& prop_json(std::string_view name, std::string json_text);
    // The text of such a prop, or null.
    [[nodiscard]] const std::string* prop_json(std::string_view name) const;

    Element& classes(std::string_view add);
    Element& remove_classes(std::string_view remove);
    Element& set_classes(std::string_view classes);
    [[nodiscard]] bool has_class(std::string_view name) const { return classes_.contains(name); }

    Element& style(std::string_view add);  // merges declarations
    Element& remove_style(std::string_view properties);
    Element& set_style(std::string_view declarations);
    // The value of one declaration ("width" -> "800px"), or none.
    [[nodiscard]] std::optional<std::string> style_value(std::string_view property) const {
        return style_.get(property);
    }
    [[nodiscard]] std::string style_text() const { return style_.text(); }

    Element& text(std::string text);
    [[nodiscard]] const std::string& text() const { return text_; }

    // A hidden element stays in the page (display: none), so what it holds lives on.
    Element& visible(bool visible);
    [[nodiscard]] bool visible() const { return visible_; }
    // For a hidden element that is costly to make and may never be shown: the browser
    // makes it at its first show, and keeps it from then on as any hidden element.
    Element& made_at_first_show();

    Element& slot(std::string name);
    [[nodiscard]] const std::string& slot() const { return slot_; }

    // Marks a prop as changed by the user in the browser (components listed in
    // component_models.cpp have theirs already).
    Element& model(std::string prop);
    [[nodiscard]] bool is_model(std::string_view prop) const;

    // Runs handler for every event of that name. "update:<prop>" handlers see the
    // new value already stored. Key and modifier suffixes as in Vue: "keyup.enter".
    // The handler is a coroutine (returning boost::asio::awaitable<void>) or a plain
    // function, taking EventArgs or nothing; it goes with the element.
    template <EventCallable F>
    Element& on(std::string event, F handler) {
        return add_handler(std::move(event), detail::to_event_handler(std::move(handler)));
    }
    // An upload box (q-uploader): the files are posted to an address of this page
    // and element and written as they arrive into hidden files in folder (made when
    // missing); once a request's files are all whole on disk, handler runs once per
    // file, in order; the first refusal is the request's answer. Put folder on the
    // file system where the files will stay.
    Element& on_upload(std::filesystem::path folder, UploadHandler handler);
    [[nodiscard]] const UploadHandler& upload_handler() const { return upload_handler_; }
    [[nodiscard]] const std::filesystem::path& upload_folder() const { return upload_folder_; }

    // Keeps this element in step with a value it does not own: apply runs now with
    // the source's value, and again whenever the value differs from the one last
    // applied (the page reads sources after every event, handler, timer and post).
    // The binding goes with the element: once it is removed, neither runs again.
    Element& bind(std::function<Json()> source, std::function<void(const Json&)> apply);

    // The dialog this element is (made by Page::dialog), or null.
    [[nodiscard]] Dialog* dialog() const { return dialog_.get(); }

    // Calls a method of the rendered component ("reset" of q-uploader, ...).
    void call(std::string method, Json args = Json::array());
    // Sends the changed elements now instead of at the end of the loop turn.
    void update();

    // The element as the client sees it; children as ids. A JSON text prop goes out
    // once: a later record lists it in "keep", and the client keeps the value it has.
    [[nodiscard]] Json record() const;
    [[nodiscard]] std::vector<EventHandler> handlers_for(std::string_view event) const;
    // A value the user set in the browser: stored, not sent back.
    void store_user_value(std::string_view prop, Json value);

private:
    friend class Page;
    Element& add_handler(std::string event, EventHandler handler);
    Dialog& make_dialog(DialogOptions options);
    void changed();
    [[nodiscard]] std::string prop_key(std::string_view name) const;
    void drop_json_prop(const std::string& key);

    Page& page_;
    int id_;
    std::string tag_;
    Element* parent_;
    std::vector<std::unique_ptr<Element>> children_;
    Json props_ = Json::object();
    struct JsonProp {
        std::string name;
        std::shared_ptr<const std::string> text;
        mutable bool sent = false;  // the client has this text: records name it in "keep"
    };
    std::vector<JsonProp> json_props_;
    ClassList classes_;
    StyleMap style_;
    std::string text_;
    bool visible_ = true;
    bool made_at_first_show_ = false;
    std::string slot_ = "default";
    std::vector<std::string> models_;
    std::vector<std::pair<std::string, EventHandler>> handlers_;
    UploadHandler upload_handler_;
    std::filesystem::path upload_folder_;
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace kestrova::toolkit
