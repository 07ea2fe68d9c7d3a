/*
 * Decides whether an address names a regular file under the application path. The address loses
 * its query and fragment, is split into segments, and each one is checked before it is joined to
 * the path, so the disk is asked only at the end.
 */
#include "ui/resource_state/resource_file.hpp"

#include <boost/url/parse.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kestrova::ui {
namespace {

bool safe_segment(std::string_view segment) {
    // The length 3 is spelled out because the last character is a NUL, where a view made from the
    // bare literal would stop.
    return segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The address's segments: decoded when it is a well-formed path, else as written
// (a catalogue may hold Cyrillic names unescaped).
std::vector<std::string> segments_of(std::string_view address) {
    std::vector<std::string> segments;
    if (const auto url = boost::urls::parse_origin_form(address)) {
        for (const auto& segment : url->segments()) segments.push_back(segment);
        return segments;
    }
    while (!address.empty()) {
        const auto slash = address.find('/');
        segments.emplace_back(address.substr(0, slash));
        // The last segment has no slash after it, so the whole rest goes; npos + 1 would wrap to 0
        // and the loop would not end.
        address.remove_prefix(slash == std::string_view::npos ? address.size() : slash + 1);
    }
    return segments;
}

}  // namespace

bool names_program_file(std::string_view application_path, std::string_view address) {
    if (application_path.empty()) return false;
    std::filesystem::path file{std::string(application_path)};
    bool named = false;
    for (const std::string& segment : segments_of(address.substr(0, address.find_first_of("?#")))) {
        // Leading and doubled slashes give empty segments: "/a//b.html" adds a, then b.html. An
        // address of slashes alone leaves named false.
        if (segment.empty()) continue;
        if (!safe_segment(segment)) return false;
        file /= segment;
        named = true;
    }
    std::error_code error;
    // With the error code, a failed lookup answers false instead of throwing.
    return named && std::filesystem::is_regular_file(file, error);
}

}  // namespace kestrova::ui
