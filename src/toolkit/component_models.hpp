#pragma once
// Props that the user changes in the browser: the client reports each change as an
// "update:<prop>" event and the server stores the value without sending it back.
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::toolkit {

std::vector<std::string> default_models(std::string_view tag);

// "model-value" -> "modelValue": Vue's canonical spelling of a component prop.
std::string camelize(std::string_view name);

// "update:model-value" -> "update:modelValue"; other names unchanged.
std::string normalize_event_name(std::string_view name);

}  // namespace kestrova::toolkit
