#pragma once
// A tree document: a forest of tree nodes (ordered mappings nesting through
// "children"), the current node and the look-up maps derived from the forest.
#include "models/expected.hpp"
#include "models/tree_walk.hpp"
#include "models/value.hpp"

#include <memory>
#include <string>
#include <unordered_map>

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

// Each node's id → its value of key, over the whole forest; a later node with the
// same id decides.
IdMap map_ids_to(const List& nodes, std::string_view key);

// The document a tree file's stream holds: the JSON text of an object whose "data" is
// a list of objects; why not, otherwise.
Expected<Value> tree_document_in(const Value& stream);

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

    [[nodiscard]] IdMap id_url_dict() const { return map_ids_to(*data, "url"); }
    [[nodiscard]] IdMap id_name_dict() const { return map_ids_to(*data, "label"); }
    [[nodiscard]] IdMap id_par_dict() const { return map_ids_to(*data, "parent"); }
};

}  // namespace kestrova::models
