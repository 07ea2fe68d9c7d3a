// Feeds arbitrary text to the readers of the update service's answers, as the token,
// version or links answer (the first byte says which), and to the version comparison.
// An answer that parses prints back to a text that parses to the same value; the
// comparison is a strict order on well-formed versions of one length.
#include "update/service_answers.hpp"
#include "update/version_match.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using kestrova::update::match_version;
using nlohmann::json;

// The reader takes only well-formed UTF-8, so the writer never meets a text it refuses.
void check_prints_back(const json& answer) {
    const json again = json::parse(answer.dump(), nullptr, false);
    if (again.is_discarded() || !(again == answer)) std::abort();
}

// Versions of the same number of parts: at most one is newer than the other, and
// none is newer than itself.
void check_order(std::string_view a, std::string_view b) {
    const bool newer = match_version(a, json(std::string(b)));
    const bool older = match_version(b, json(std::string(a)));
    if (newer && older) std::abort();
    if (match_version(a, json(std::string(a)))) std::abort();
}

std::size_t parts(std::string_view version) { return static_cast<std::size_t>(std::count(version.begin(), version.end(), '.')) + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrova::update;
    if (size == 0) return 0;
    const std::uint8_t which = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const json answer = answer_json(body, 200, "ответ");
        check_prints_back(answer);
        switch (which % 4) {
            case 0: {
                const std::string token = token_of(answer);
                if (token.find_first_of("\r\n") != std::string::npos) std::abort();
                break;
            }
            case 1: {
                const json version = version_of(answer);
                (void)match_version("9.0.0", version);
                (void)match_version("1.2", version);
                break;
            }
            case 2: (void)link_of(answer, "LinuxLink"); break;
            default: break;
        }
    } catch (const std::runtime_error&) {
        // Refused answers are failed queries.
    }
    // The same bytes as two versions, split at the first blank.
    const auto blank = body.find(' ');
    if (blank != std::string_view::npos) {
        const std::string_view a = body.substr(0, blank), b = body.substr(blank + 1);
        if (parts(a) == parts(b)) check_order(a, b);
        (void)match_version(a, json(std::string(b)));
    }
    return 0;
}
