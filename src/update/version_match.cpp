#include "update/version_match.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::update {
namespace {

// The parts without their leading zeros, or nothing when a part is no whole number.
// Kept as digit texts, so parts of any length compare without overflow.
std::optional<std::vector<std::string_view>> parts_of(std::string_view version) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto dot = version.find('.');
        std::string_view part = version.substr(0, dot);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        part.remove_prefix(std::min(part.find_first_not_of('0'), part.size() - 1));
        parts.push_back(part);
        if (dot == std::string_view::npos) return parts;
        version.remove_prefix(dot + 1);
    }
}

int compare_numbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

bool match_version(std::string_view current, const nlohmann::json& service) {
    if (!service.is_string()) return false;
    const auto mine = parts_of(current);
    auto theirs = parts_of(service.get_ref<const std::string&>());
    if (!mine || !theirs) return false;
    if (theirs->size() < mine->size()) theirs->resize(mine->size(), "0");
    for (std::size_t i = 0; i < mine->size(); ++i) {
        const int order = compare_numbers((*mine)[i], (*theirs)[i]);
        if (order != 0) return order < 0;
    }
    return false;
}

}  // namespace kestrova::update
