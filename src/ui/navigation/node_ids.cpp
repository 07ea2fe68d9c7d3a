/*
 * Converts node ids between the tree views' JSON and model values, with null meaning no selection
 * in both directions.
 */
#include "ui/navigation/node_ids.hpp"

#include <stdexcept>
#include <string>

namespace kestrova::ui {

models::Value node_id_of(const toolkit::Json& reported) {
    if (reported.is_null()) return {};
    if (reported.is_string()) return models::Value(reported.get<std::string>());
    throw std::invalid_argument("выбран узел с идентификатором, который не текст: " + reported.dump());
}

toolkit::Json json_of(const models::Value& id) {
    // An integer id becomes null here too, not its digits.
    return id.is_text() ? toolkit::Json(std::string(id.as_text())) : toolkit::Json();
}

}  // namespace kestrova::ui
