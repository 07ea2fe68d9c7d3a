#pragma once
// A tree document: a forest of tree nodes (ordered mappings nesting through
// "children"), the current node and the look-up maps derived from the forest.
#include "models/expected.hpp"
#include "models/value.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrova::models {

// id → value of one key. An id the map lacks looks up as null.
class IdMap {
public:
    void put(std::string_view id, Value v) { map_.insert_or_assign(std::string(id), std::move(v)); }
    [[nodiscard]] Value get(std::string_view id) const {
        auto it = map_.find(std::string(id));
        return it == map_.end() ? Value{} : it->second;
    }
    [[nodiscard]] bool contains(std::string_view id) const { return map_.contains(std::string(id)); }
    [[nodiscard]] std::size_t size() const { return map_.size(); }

private:
    std::unordered_map<std::string, Value> map_;
};

// id → the ids of its children, in order. An id the map lacks has no entry.
using IdChildrenMap = std::unordered_map<std::string, std::vector<std::string>>;

IdMap build_id_feald_dict(const List& nodes, std::string_view key);
IdMap build_id_type_dict(const List& nodes);
IdChildrenMap build_id_childs_dict(const List& nodes);

struct BaseData {
    Value cur_id;    // text or null
    Value name_cur;  // text or null
    Value name_par;  // text or null
    // One list for the document's whole life: loading replaces its content, so views
    // and the catalogue record that share it stay current.
    ListPtr data = make_list();
    Value url;  // text or null

    bool save(const std::string& path) const;
    // The reason, after the two warnings, when the file does not load; the document
    // is then as it was.
    Status load(const std::string& path);

    [[nodiscard]] IdMap id_url_dict() const { return build_id_feald_dict(*data, "url"); }
    [[nodiscard]] IdMap id_name_dict() const { return build_id_feald_dict(*data, "label"); }
    [[nodiscard]] IdMap id_par_dict() const { return build_id_feald_dict(*data, "parent"); }
    [[nodiscard]] IdMap id_type_dict() const { return build_id_type_dict(*data); }
    [[nodiscard]] IdChildrenMap id_childs_dict() const { return build_id_childs_dict(*data); }
};

// Visits every node depth first, a node before its children, without recursion.
template <class Visit>
void walk_nodes(const List& nodes, Visit&& visit) {
    std::vector<std::pair<const List*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [list, i] = stack.back();
        if (i == list->size()) {
            stack.pop_back();
            continue;
        }
        const Value& node = (*list)[i++];
        if (!node.is_mapping()) continue;
        visit(node.mapping());
        const Value* children = node.mapping().find("children");
        if (children && children->is_list()) stack.emplace_back(&children->list(), 0);
    }
}

}  // namespace kestrova::models
