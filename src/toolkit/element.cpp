#include "toolkit/element.hpp"

#include "toolkit/component_models.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/page.hpp"

#include <algorithm>
#include <cstddef>

namespace kestrova::toolkit {

boost::asio::awaitable<void> detail::run_plain(std::function<void(EventArgs)> handler, EventArgs event) {
    handler(std::move(event));
    co_return;
}

Element::Element(Page& page, int id, std::string tag, Element* parent)
    : page_(page), id_(id), tag_(std::move(tag)), parent_(parent), models_(default_models(tag_)) {}

Element::~Element() {
    // Deep subtrees are taken apart from the bottom without recursion.
    std::vector<std::unique_ptr<Element>> pending = std::move(children_);
    while (!pending.empty()) {
        auto last = std::move(pending.back());
        pending.pop_back();
        for (auto& child : last->children_) pending.push_back(std::move(child));
        last->children_.clear();
    }
}

Element& Element::add(std::string tag) {
    auto& child =
        children_.emplace_back(std::make_unique<Element>(page_, page_.next_element_id(), std::move(tag), this));
    page_.adopt(*child);
    changed();
    return *child;
}

void Element::remove(Element& child) {
    auto found = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (found == children_.end()) return;
    auto owned = std::move(*found);
    children_.erase(found);
    owned->parent_ = nullptr;
    page_.release(std::move(owned));
    changed();
}

void Element::move_child(Element& child, std::size_t position) {
    auto found = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (found == children_.end()) return;
    auto owned = std::move(*found);
    children_.erase(found);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(position, children_.size())),
                     std::move(owned));
    changed();
}

void Element::clear() {
    if (children_.empty()) return;
    auto all = std::move(children_);
    children_.clear();
    for (auto& child : all) {
        child->parent_ = nullptr;
        page_.release(std::move(child));
    }
    changed();
}

std::vector<Element*> Element::children() const {
    std::vector<Element*> out;
    out.reserve(children_.size());
    for (const auto& child : children_) out.push_back(child.get());
    return out;
}

std::string Element::prop_key(std::string_view name) const {
    const bool component = tag_.rfind("q-", 0) == 0;
    // data-* and aria-* stay HTML attributes on a component's root element.
    const bool attribute = name.rfind("data-", 0) == 0 || name.rfind("aria-", 0) == 0;
    if (!component || attribute) return std::string(name);
    if (!name.empty() && name.front() == ':') return ":" + camelize(name.substr(1));
    return camelize(name);
}

Element& Element::props(const Json& object) {
    if (!object.is_object()) return *this;
    for (const auto& [name, value] : object.items()) {
        auto key = prop_key(name);
        drop_json_prop(key);
        props_[std::move(key)] = value;
    }
    changed();
    return *this;
}

Element& Element::prop(std::string_view name, Json value) {
    auto key = prop_key(name);
    drop_json_prop(key);
    props_[std::move(key)] = std::move(value);
    changed();
    return *this;
}

Element& Element::remove_prop(std::string_view name) {
    const auto key = prop_key(name);
    const auto before = json_props_.size();
    drop_json_prop(key);
    if (props_.erase(key) > 0 || json_props_.size() != before) changed();
    return *this;
}

Element& Element::prop_json(std::string_view name, std::string json_text) {
    auto key = prop_key(name);
    props_.erase(key);
    auto text = std::make_shared<const std::string>(std::move(json_text));
    const auto found =
        std::find_if(json_props_.begin(), json_props_.end(), [&](const auto& p) { return p.name == key; });
    if (found != json_props_.end()) *found = JsonProp{std::move(key), std::move(text)};
    else json_props_.push_back(JsonProp{std::move(key), std::move(text)});
    changed();
    return *this;
}

const std::string* Element::prop_json(std::string_view name) const {
    const auto key = prop_key(name);
    for (const auto& prop : json_props_)
        if (prop.name == key) return prop.text.get();
    return nullptr;
}

void Element::drop_json_prop(const std::string& key) {
    std::erase_if(json_props_, [&](const auto& p) { return p.name == key; });
}

Json Element::prop(std::string_view name) const {
    const auto found = props_.find(prop_key(name));
    return found != props_.end() ? *found : Json();
}

Element& Element::classes(std::string_view add) {
    classes_.add(add);
    changed();
    return *this;
}

Element& Element::remove_classes(std::string_view remove) {
    classes_.remove(remove);
    changed();
    return *this;
}

Element& Element::set_classes(std::string_view classes) {
    classes_.assign(classes);
    changed();
    return *this;
}

Element& Element::style(std::string_view add) {
    style_.add(add);
    changed();
    return *this;
}

Element& Element::remove_style(std::string_view properties) {
    style_.remove(properties);
    changed();
    return *this;
}

Element& Element::set_style(std::string_view declarations) {
    style_.assign(declarations);
    changed();
    return *this;
}

Element& Element::text(std::string text) {
    text_ = std::move(text);
    changed();
    return *this;
}

Element& Element::visible(bool visible) {
    if (visible_ != visible) {
        visible_ = visible;
        changed();
    }
    return *this;
}

Element& Element::made_at_first_show() {
    if (!made_at_first_show_) {
        made_at_first_show_ = true;
        changed();
    }
    return *this;
}

Element& Element::slot(std::string name) {
    slot_ = std::move(name);
    changed();
    if (parent_ != nullptr) parent_->changed();
    return *this;
}

Element& Element::model(std::string prop) {
    auto key = prop_key(prop);
    if (!is_model(key)) models_.push_back(std::move(key));
    changed();
    return *this;
}

bool Element::is_model(std::string_view prop) const {
    return std::find(models_.begin(), models_.end(), prop_key(prop)) != models_.end();
}

Element& Element::add_handler(std::string event, EventHandler handler) {
    handlers_.emplace_back(normalize_event_name(event), std::move(handler));
    changed();
    return *this;
}

Element& Element::on_upload(std::filesystem::path folder, UploadHandler handler) {
    upload_handler_ = std::move(handler);
    upload_folder_ = std::move(folder);
    props_["url"] = "/_upload/" + page_.id() + "/" + std::to_string(id_);
    if (!props_.contains("autoUpload")) props_["autoUpload"] = true;
    changed();
    return *this;
}

Element& Element::bind(std::function<Json()> source, std::function<void(const Json&)> apply) {
    page_.add_binding(*this, std::move(source), std::move(apply));
    return *this;
}

Dialog& Element::make_dialog(DialogOptions options) {
    dialog_ = std::make_unique<Dialog>(*this, std::move(options));
    return *dialog_;
}

void Element::call(std::string method, Json args) { page_.call_method(*this, std::move(method), std::move(args)); }

void Element::update() { page_.update(); }

Json Element::record() const {
    Json record = {{"id", id_}, {"tag", tag_}, {"props", props_}};
    // The page puts each text in place of its mark when it writes the message.
    for (const auto& prop : json_props_) {
        if (prop.sent) {
            record["keep"].push_back(prop.name);
            continue;
        }
        record["props"][prop.name] = page_.json_mark(id_, prop.name);
        prop.sent = true;
    }
    if (!classes_.empty()) record["classes"] = classes_.text();
    if (!style_.empty()) record["style"] = style_.text();
    if (!text_.empty()) record["text"] = text_;
    if (!visible_) record["visible"] = false;
    if (made_at_first_show_) record["atFirstShow"] = true;
    Json events = Json::array();
    for (const auto& [name, handler] : handlers_)
        if (std::find(events.begin(), events.end(), name) == events.end()) events.push_back(name);
    if (!events.empty()) record["events"] = std::move(events);
    if (!models_.empty()) record["models"] = models_;
    // Children of the default slot in "children", the others by slot name.
    Json children = Json::array();
    Json slots = Json::object();
    for (const auto& child : children_) {
        if (child->slot_ == "default") children.push_back(child->id_);
        else slots[child->slot_].push_back(child->id_);
    }
    record["children"] = std::move(children);
    if (!slots.empty()) record["slots"] = std::move(slots);
    return record;
}

std::vector<EventHandler> Element::handlers_for(std::string_view event) const {
    std::vector<EventHandler> out;
    for (const auto& [name, handler] : handlers_)
        if (name == event) out.push_back(handler);
    return out;
}

void Element::store_user_value(std::string_view prop, Json value) { props_[prop_key(prop)] = std::move(value); }

void Element::changed() { page_.mark_dirty(*this); }

}  // namespace kestrova::toolkit
