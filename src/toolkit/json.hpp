#pragma once
// The JSON value of the page protocol. Ordered, so props and tree nodes keep the
// order they were given in, also after a key is removed.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::toolkit {

using Json = nlohmann::ordered_json;

// A value read as one type, whatever the browser sent: the text of a string (empty
// for anything else), a number (none for anything else), true only for true.
[[nodiscard]] std::string text_of(const Json& value);
[[nodiscard]] std::optional<double> number_of(const Json& value);
[[nodiscard]] std::optional<std::int64_t> integer_of(const Json& value);
[[nodiscard]] bool flag_of(const Json& value);

// A value written as a JavaScript literal: its JSON text, with bytes that are not
// UTF-8 replaced, so no text can end the literal early or break the script.
[[nodiscard]] std::string js_literal(const Json& value);

}  // namespace kestrova::toolkit
