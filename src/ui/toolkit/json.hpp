#pragma once
// The JSON value of the page protocol. Ordered, so props and tree nodes keep the
// order they were given in, also after a key is removed.
#include <nlohmann/json.hpp>

namespace kestrova::ui::toolkit {

using Json = nlohmann::ordered_json;

}  // namespace kestrova::ui::toolkit
