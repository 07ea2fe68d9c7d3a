#pragma once
// JSON text (RFC 8259) to and from values: objects become mappings in key order,
// arrays lists. Both directions refuse nesting deeper than max_nesting.
#include "models/expected.hpp"
#include "models/value.hpp"

#include <string>
#include <string_view>

namespace kestrova::models {

// Any JSON text; a failure names the line and column where the text goes wrong.
Expected<Value> parse_json(std::string_view text);

// Null, booleans, numbers, texts, lists and mappings only. indent > 0 pretty-prints.
Expected<std::string> to_json(const Value& value, int indent = 0);

}  // namespace kestrova::models
