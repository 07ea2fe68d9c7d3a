#pragma once
// What the program reads from the update service's answers: outside input, read here
// apart from the transport so that every answer takes the same checks. Each throws
// std::runtime_error when the answer is no JSON or lacks what is read from it.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::update {

// The service's answers are small documents; none is nested deeper than this.
inline constexpr std::size_t max_answer_depth = 64;

// The answer's body as JSON; `what` names the request in the failure, with the status.
nlohmann::json answer_json(std::string_view body, long status, const char* what);

// The token answer's "access_token": a text without line breaks (it goes into a header).
std::string token_of(const nlohmann::json& answer);
// The version answer's first element, as it came (it may be no text at all).
nlohmann::json version_of(const nlohmann::json& answer);
// The links answer, checked to be a non-empty array.
nlohmann::json links_of(nlohmann::json answer);
// The address that the first link record gives under member ("LinuxLink", ...).
std::string link_of(const nlohmann::json& links, std::string_view member);

}  // namespace kestrova::update
