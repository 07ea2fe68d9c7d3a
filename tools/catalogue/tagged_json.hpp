#pragma once
// A lossless JSON form of stream values, for people who make catalogues by hand.
// Plain JSON stands for itself (objects are mappings in order); what JSON lacks is
// an object whose first key names the kind:
//   {"$record": "ProductData", "fields": {...}, "state": {...}}
//   {"$set": ["a", "b"]}   {"$float": "nan" | "inf" | "-inf"}
//   {"$mapping": [["$key", value], ...]}  (a mapping whose first key begins with '$')
// The empty tuple and class references stand only inside a record, as in a catalogue.
#include "models/expected.hpp"
#include "models/value.hpp"

namespace kestrova::tools {

// Stream value → plain value whose JSON text is the tagged form.
models::Expected<models::Value> to_tagged(const models::Value& value);
// Parsed JSON (plain value) → stream value.
models::Expected<models::Value> from_tagged(const models::Value& json);

}  // namespace kestrova::tools
