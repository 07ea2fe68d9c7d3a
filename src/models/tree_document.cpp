/*
 * Saves and loads a tree document as JSON text inside a stream file, and derives id maps from its
 * forest. Saving gathers the fields into one object, converts it to JSON and hands that text to
 * the stream writer. Loading goes the other way: read the stream, check the document's shape, then
 * fill the fields, ending at the first failure. Both log a failure as warnings, but only load
 * passes the reason on.
 */
#include "models/tree_document.hpp"

#include "models/json_text.hpp"
#include "models/object_stream.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::models {

IdMap map_ids_to(const List& nodes, std::string_view key) {
    IdMap map;
    walk_tree(nodes, [&](const Mapping& node) {
        const Value* id = node.find("id");
        const Value* value = node.find(key);
        // A node lacking the key, or whose id is not text, gets no entry, so contains() is false
        // for it.
        if (id && value && id->is_text()) map.put(id->as_text(), *value);
    });
    return map;
}

bool BaseData::save(const std::string& path) const {
    Mapping document;
    document.set("cur_id", cur_id);
    document.set("name_cur", name_cur);
    document.set("name_par", name_par);
    document.set("data", Value(data));
    document.set("url", url);
    auto text = to_json(Value(std::move(document)));
    // When the conversion fails, the writer is not called and the conversion's reason takes the
    // place of the writer's status.
    Status written = text ? write_stream_file(path, Value(std::move(*text))) : Status(Failure{text.reason()});
    if (!written) {
        spdlog::warn("Ошибка сохранения {}", path);
        spdlog::warn("{}", written.reason());
        return false;
    }
    return true;
}

Expected<Value> tree_document_in(const Value& stream) {
    if (!stream.is_text()) return Failure{"в файле не текст, а " + std::string(kind_name(stream.kind()))};
    auto parsed = parse_json(stream.as_text());
    if (!parsed) return Failure{parsed.reason()};
    if (!parsed->is_mapping()) return Failure{"документ JSON не объект"};
    const Value* nodes = parsed->mapping().find("data");
    if (!nodes || !nodes->is_list()) return Failure{"в документе нет списка «data»"};
    // Only the top-level elements are checked here; what they hold under "children" is not looked
    // at.
    for (const Value& node : nodes->list())
        if (!node.is_mapping()) return Failure{"элемент «data» не объект"};
    return parsed;
}

Status BaseData::load(const std::string& path) {
    auto fail = [&](const std::string& reason) {
        spdlog::warn("Ошибка загрузки {}", path);
        spdlog::warn("{}", reason);
        return Status(Failure{reason});
    };
    auto stream = read_stream_file(path);
    if (!stream) return fail(stream.reason());
    auto parsed = tree_document_in(*stream);
    if (!parsed) return fail(parsed.reason());
    const Mapping& document = parsed->mapping();
    const Value* nodes = document.find("data");

    // The fields are first touched here, after every check that can return a failure, which is
    // what keeps the old document whole when loading fails.
    cur_id = document.get("cur_id");
    name_cur = document.get("name_cur");
    name_par = document.get("name_par");
    *data = std::move(nodes->list());
    url = document.get("url");
    return {};
}

}  // namespace kestrova::models
