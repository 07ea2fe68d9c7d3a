#include "ui/navigation/tree_nodes.hpp"

#include "models/tree_lookup.hpp"
#include "models/tree_walk.hpp"

#include <boost/json/serializer.hpp>

#include <vector>

namespace kestrova::ui {
namespace {

// Writes the view's JSON straight from the node list: the structure here, every
// text through Boost.JSON's serialiser.
class ViewWriter {
public:
    void text(std::string_view value) {
        serializer_.reset(boost::json::string_view(value.data(), value.size()));
        while (!serializer_.done()) {
            const auto part = serializer_.read(buffer_, sizeof buffer_);
            out_.append(part.data(), part.size());
        }
    }
    void value(const models::Value& value) {
        if (value.is_text()) text(value.as_text());
        else if (value.is_int()) out_ += std::to_string(value.as_int());
        else out_ += "null";
    }
    void raw(std::string_view structure) { out_ += structure; }
    void reserve(std::size_t size) { out_.reserve(size); }
    std::string take() { return std::move(out_); }

private:
    boost::json::serializer serializer_;
    char buffer_[4096];
    std::string out_;
};

// A node's id as the view's keys are read back: text as it is, a number in digits.
std::string id_text(const models::Value& id) {
    if (id.is_text()) return std::string(id.as_text());
    if (id.is_int()) return std::to_string(id.as_int());
    return {};
}

}  // namespace

std::string tree_view_json(const models::List& nodes) { return tree_view_json(nodes, nullptr); }

std::string tree_view_json(const models::List& nodes, const std::function<bool(std::string_view id)>& with_children) {
    ViewWriter out;
    // Near the final size at once: a large tree's text is then written without moving.
    // A lazily sent view is a small part of it, not worth a walk of the whole tree.
    if (!with_children) {
        std::size_t size = 2;
        models::walk_tree(nodes, [&size](const models::Mapping& node) {
            size += 48;
            for (const char* key : {"id", "label", "icon"})
                if (const models::Value* value = node.find(key); value && value->is_text())
                    size += value->as_text().size();
        });
        out.reserve(size + size / 8);
    }
    out.raw("[");
    // A frame per open list: its nodes still to write.
    struct Frame {
        const models::List* list;
        std::size_t next;
        bool written_any;
    };
    std::vector<Frame> stack{{&nodes, 0, false}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.list->size()) {
            stack.pop_back();
            // A children list closes with its node.
            out.raw(stack.empty() ? "]" : "]}");
            continue;
        }
        const models::Value& node = (*frame.list)[frame.next++];
        if (!node.is_mapping()) continue;
        if (frame.written_any) out.raw(",");
        frame.written_any = true;
        const models::Mapping& fields = node.mapping();
        out.raw("{\"id\":");
        out.value(fields.get("id"));
        out.raw(",\"label\":");
        out.value(fields.get("label"));
        if (const models::Value* icon = fields.find("icon"); icon && icon->is_text() && !icon->as_text().empty()) {
            out.raw(",\"icon\":");
            out.text(icon->as_text());
        }
        const models::Value* children = fields.find("children");
        if (children && children->is_list() && !children->list().empty()) {
            if (with_children && !with_children(id_text(fields.get("id")))) {
                out.raw(",\"lazy\":true}");
                continue;
            }
            out.raw(",\"children\":[");
            stack.push_back({&children->list(), 0, false});
            continue;
        }
        out.raw("}");
    }
    return out.take();
}

void refresh_tree(toolkit::Element& tree, const models::List& nodes) { tree.prop_json("nodes", tree_view_json(nodes)); }

toolkit::Json tree_ids(const models::List& nodes) {
    toolkit::Json ids = toolkit::Json::array();
    for (std::string& id : models::all_ids(nodes)) ids.push_back(std::move(id));
    return ids;
}

std::string ListTreeSource::view_json(const std::function<bool(std::string_view key)>& with_children) const {
    return tree_view_json(*nodes_, with_children);
}

namespace {

// The ids above every node for which hit(id, label) holds, walked in order until
// done() holds after a hit.
template <class Hit, class Done>
std::unordered_set<std::string> ids_above(const models::List& nodes, Hit hit, Done done) {
    std::unordered_set<std::string> ids;
    // A frame per open list, and the ids of the nodes whose lists they are.
    std::vector<std::pair<const models::List*, std::size_t>> stack{{&nodes, 0}};
    std::vector<std::string> path;
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const models::Value& value = (*list)[next++];
        if (!value.is_mapping()) continue;
        const models::Mapping& node = value.mapping();
        std::string id = id_text(node.get("id"));
        const models::Value& label = node.get("label");
        if (hit(id, label.is_text() ? label.as_text() : std::string_view())) {
            // Nearest first: a path marked once is marked all the way up.
            for (auto at = path.rbegin(); at != path.rend() && ids.insert(*at).second; ++at) {
            }
            if (done()) break;
        }
        const models::Value* children = node.find("children");
        if (children && children->is_list() && !children->list().empty()) {
            stack.emplace_back(&children->list(), 0);
            path.push_back(std::move(id));
        }
    }
    return ids;
}

}  // namespace

std::unordered_set<std::string> ListTreeSource::above(
    const std::function<bool(std::string_view key, std::string_view label)>& hit) const {
    return ids_above(*nodes_, hit, [] { return false; });
}

std::unordered_set<std::string> ListTreeSource::above_keys(const std::unordered_set<std::string>& keys) const {
    // Once every key is found the rest of the tree is not walked.
    std::unordered_set<std::string> found;
    return ids_above(
        *nodes_,
        [&](std::string_view id, std::string_view) {
            const auto key = keys.find(std::string(id));
            return key != keys.end() && found.insert(*key).second;
        },
        [&] { return found.size() == keys.size(); });
}

std::vector<std::string> ListTreeSource::top_keys() const {
    std::vector<std::string> keys;
    for (const models::Value& node : *nodes_)
        if (node.is_mapping()) keys.push_back(id_text(node.mapping().get("id")));
    return keys;
}

}  // namespace kestrova::ui
