#pragma once
// The binary encoding of the catalogue and the tree files.
#include "models/expected.hpp"
#include "models/value.hpp"

#include <string>
#include <string_view>

namespace kestrova::models {

// The whole stream for a value. Fails only for values nested deeper than max_nesting.
Expected<std::string> encode(const Value& value);

// Reads the closed subset of codes; anything else is a damaged stream and nothing
// is built. Bounded in time and memory by the input's size.
Expected<Value> decode(std::string_view bytes);
// The same, keeping the bytes: the texts read are slices of them, not copies.
Expected<Value> decode(std::string&& bytes);

Expected<Value> read_stream_file(const std::string& path);
Status write_stream_file(const std::string& path, const Value& value);

}  // namespace kestrova::models
