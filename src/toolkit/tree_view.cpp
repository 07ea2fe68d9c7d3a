#include "toolkit/tree_view.hpp"

#include <optional>
#include <vector>

namespace kestrova::toolkit {

Element& add_tree(Element& parent, Json nodes, const TreeOptions& options) {
    auto& tree = parent.add("q-tree");
    tree.props({
        {"nodes", std::move(nodes)},
        {"node-key", options.node_key},
        {"label-key", options.label_key},
        {"children-key", options.children_key},
        {"selected", nullptr},
        {"expanded", Json::array()},
        {"filter", ""},
    });
    // Labels are matched as text, whatever the case, in any alphabet.
    tree.prop(":filter-method", "(node, filter) => String(node[" + Json(options.label_key).dump() +
                                    "] ?? '').toLocaleLowerCase().includes(String(filter).toLocaleLowerCase())");
    if (options.accordion) tree.prop("accordion", true);
    if (!options.selected_color.empty()) tree.prop("selected-color", options.selected_color);
    if (!options.no_nodes_label.empty()) tree.prop("no-nodes-label", options.no_nodes_label);
    if (!options.no_results_label.empty()) tree.prop("no-results-label", options.no_results_label);
    return tree;
}

Json tree_keys(const Json& nodes, const std::string& node_key, const std::string& children_key) {
    Json keys = Json::array();
    if (!nodes.is_array()) return keys;
    // A stack of nodes still to visit, pushed in reverse so they come out in order.
    std::vector<const Json*> pending;
    for (std::size_t i = nodes.size(); i > 0; --i) pending.push_back(&nodes[i - 1]);
    while (!pending.empty()) {
        const Json* node = pending.back();
        pending.pop_back();
        if (!node->is_object()) continue;
        if (const auto key = node->find(node_key); key != node->end()) keys.push_back(*key);
        const auto children = node->find(children_key);
        if (children == node->end() || !children->is_array()) continue;
        for (std::size_t i = children->size(); i > 0; --i) pending.push_back(&(*children)[i - 1]);
    }
    return keys;
}

void tree_select(Element& tree, Json key) { tree.prop("selected", std::move(key)); }

void tree_expand(Element& tree, const Json& key) {
    Json expanded = tree.prop("expanded");
    if (!expanded.is_array()) expanded = Json::array();
    for (const auto& k : expanded)
        if (k == key) return;
    expanded.push_back(key);
    tree.prop("expanded", std::move(expanded));
}

void tree_collapse_all(Element& tree) { tree.prop("expanded", Json::array()); }

void tree_filter(Element& tree, std::string text) { tree.prop("filter", std::move(text)); }

namespace {

// Latin and Cyrillic capitals to small letters, byte by byte in UTF-8; nothing for
// text with any other character outside ASCII.
std::optional<std::string> folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            continue;
        }
        if (i + 1 >= text.size() || (c != 0xD0 && c != 0xD1)) return std::nullopt;
        const auto d = static_cast<unsigned char>(text[++i]);
        if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
            out += '\xD0';
            out += static_cast<char>(d + 0x20);
        } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
            out += '\xD1';
            out += static_cast<char>(d - 0x20);
        } else if (c == 0xD0 && d == 0x81) {  // Ё -> ё
            out += "\xD1\x91";
        } else if ((c == 0xD0 && d >= 0xB0 && d <= 0xBF) || (c == 0xD1 && d >= 0x80 && d <= 0x8F) ||
                   (c == 0xD1 && d == 0x91)) {
            out += static_cast<char>(c);
            out += static_cast<char>(d);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// A key as the source knows it: text as it is, a number in digits.
std::optional<std::string> key_text(const Json& key) {
    if (key.is_string()) return key.get<std::string>();
    if (key.is_number_integer()) return key.dump();
    return std::nullopt;
}

std::vector<std::string> string_keys(const Json& keys) {
    std::vector<std::string> out;
    if (!keys.is_array()) return out;
    for (const auto& key : keys)
        if (auto text = key_text(key)) out.push_back(std::move(*text));
    return out;
}

}  // namespace

bool may_contain(std::string_view label, std::string_view text) {
    const auto wanted = folded(text);
    if (!wanted) return true;
    const auto own = folded(label);
    return !own || own->find(*wanted) != std::string::npos;
}

struct LazyTree::State {
    explicit State(std::shared_ptr<const TreeSource> nodes) : source(std::move(nodes)) {}

    std::shared_ptr<const TreeSource> source;
    std::unordered_set<std::string> loaded;  // nodes whose children the client has for good
    std::uint64_t revision = 0;              // the source's nodes or the loaded set changed
    bool resend = false;                     // a load waits for an answer, even an unchanged one
    // The paths to what the filter may match, kept while neither filter nor nodes change:
    // opening and closing nodes while filtering walks no labels.
    std::string filter;
    std::uint64_t filter_revision = 0;
    std::unordered_set<std::string> filter_paths;

    const std::unordered_set<std::string>& paths_for(const std::string& text) {
        if (text != filter || revision != filter_revision) {
            filter = text;
            filter_revision = revision;
            filter_paths = source->above([&text](std::string_view, std::string_view label) { return may_contain(label, text); });
        }
        return filter_paths;
    }
};

LazyTree::LazyTree(Element& tree, std::shared_ptr<const TreeSource> source)
    : state_(std::make_shared<State>(std::move(source))) {
    std::shared_ptr<State> state = state_;
    Element* view = &tree;
    // The client shows a node's children on its next update after the load.
    tree.on("lazy-load", [state](EventArgs event) {
        const Json key = event.value().is_object() ? event.value().value("key", Json()) : Json();
        if (auto loaded = key_text(key)) state->loaded.insert(std::move(*loaded));
        state->resend = true;
        ++state->revision;
    });
    tree.bind(
        [state, view] {
            return Json::array({view->prop("expanded"), view->prop("selected"), view->prop("filter"), state->revision});
        },
        [state, view](const Json& shown) {
            const auto expanded_keys = string_keys(shown[0]);
            std::unordered_set<std::string> reached(expanded_keys.begin(), expanded_keys.end());
            if (auto selected = key_text(shown[1])) reached.insert(std::move(*selected));
            std::unordered_set<std::string> open = state->source->above_keys(reached);
            open.insert(expanded_keys.begin(), expanded_keys.end());
            for (auto& key : state->source->top_keys()) open.insert(std::move(key));
            // What the client got once it keeps: closing a node and opening it again
            // sends nothing. What a filter brought goes with the filter.
            open.insert(state->loaded.begin(), state->loaded.end());
            state->loaded = open;
            const std::string filter = shown[2].is_string() ? shown[2].get<std::string>() : std::string();
            if (!filter.empty()) {
                const auto& paths = state->paths_for(filter);
                open.insert(paths.begin(), paths.end());
            }
            auto text = state->source->view_json([&open](std::string_view key) { return open.contains(std::string(key)); });
            const std::string* sent = view->prop_json("nodes");
            if (state->resend || !sent || *sent != text) view->prop_json("nodes", std::move(text));
            state->resend = false;
        });
}

void LazyTree::refresh() const { ++state_->revision; }

}  // namespace kestrova::toolkit
