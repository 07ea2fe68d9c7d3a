#pragma once
// One node of a page's element tree: a Quasar component ("q-btn", "q-tree", ...) or
// a plain tag ("div", "video", "iframe"), with props, classes, style, text and the
// handlers of its events. Setters mark the element changed; at the end of the
// current loop turn (or at update()) the page sends every changed element whole.
#include "ui/toolkit/class_list.hpp"
#include "ui/toolkit/event_args.hpp"
#include "ui/toolkit/json.hpp"
#include "ui/toolkit/style_map.hpp"
#include "ui/toolkit/uploaded_file.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::ui::toolkit {

class Page;

using EventHandler = std::function<boost::asio::awaitable<void>(EventArgs)>;
using UploadHandler = std::function<boost::asio::awaitable<void>(UploadedFile)>;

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
    [[nodiscard]] std::vector<Element*> children() const;

    // Props are JSON values. Names of Quasar components' props are kept in Vue's
    // camelCase, so "node-key" and "nodeKey" are one prop ("data-…" and "aria-…"
    // attributes are kept as written). A name starting with ':'
    // carries a JavaScript expression that the client evaluates (a function prop
    // such as ":filter-method").
    Element& props(const Json& object);
    Element& prop(std::string_view name, Json value);
    Element& remove_prop(std::string_view name);
    [[nodiscard]] Json prop(std::string_view name) const;   // null when absent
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

    Element& style(std::string_view add);                // merges declarations
    Element& remove_style(std::string_view properties);
    Element& set_style(std::string_view declarations);
    [[nodiscard]] std::optional<std::string> style(std::string_view property) const { return style_.get(property); }

    Element& text(std::string text);
    [[nodiscard]] const std::string& text() const { return text_; }
    // Raw HTML content of a plain tag, made by the server (never by the user).
    Element& html(std::string html);
    [[nodiscard]] std::string html() const { return html_.value_or(std::string()); }

    // A hidden element stays in the page (display: none), so what it holds lives on.
    Element& visible(bool visible);
    [[nodiscard]] bool visible() const { return visible_; }

    Element& slot(std::string name);
    [[nodiscard]] const std::string& slot() const { return slot_; }

    // Marks a prop as changed by the user in the browser (components listed in
    // component_models.cpp have theirs already).
    Element& model(std::string prop);
    [[nodiscard]] bool is_model(std::string_view prop) const;

    // Runs handler for every event of that name. "update:<prop>" handlers see the
    // new value already stored. Key and modifier suffixes as in Vue: "keyup.enter".
    Element& on(std::string event, EventHandler handler);
    // An upload box (q-uploader): the files are posted to an address of this page
    // and element, and handler runs once per file, in order.
    Element& on_upload(UploadHandler handler);
    [[nodiscard]] const UploadHandler& upload_handler() const { return upload_handler_; }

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
    std::optional<std::string> html_;
    bool visible_ = true;
    std::string slot_ = "default";
    std::vector<std::string> models_;
    std::vector<std::pair<std::string, EventHandler>> handlers_;
    UploadHandler upload_handler_;
};

}  // namespace kestrova::ui::toolkit
