#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace kestrova::update {

// True when the service's version is newer than the current one. Both are texts of
// dot-separated whole numbers; the service's is filled up with "0" parts to the
// current one's length, and only that many parts are compared, as numbers. Anything
// else (an empty part, letters, a service version that is no text) is no update.
bool match_version(std::string_view current, const nlohmann::json& service);

}  // namespace kestrova::update
