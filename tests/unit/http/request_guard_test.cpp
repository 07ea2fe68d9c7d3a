/*
 * Runs tables of header values through four predicates that judge a request by its host, origin,
 * fetch site and fetch destination. Each table feeds a parameterised suite whose single test body
 * passes one row's value to the predicate and compares the answer with the row's flag. The rows
 * share no state, so a new case is one more entry in a table.
 */
#include "http/request_guard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace kestrova::http {
namespace {

// The rows below spell this port out as text, so the two must change together.
constexpr std::uint16_t port = 8123;

struct GuardCase {
    std::string value;
    bool allowed;
};

class HostTest : public ::testing::TestWithParam<GuardCase> {};
class OriginTest : public ::testing::TestWithParam<GuardCase> {};

// The value goes into the message because GuardCase has no PrintTo, and GoogleTest would show the
// row as raw bytes.
TEST_P(HostTest, OnlyOwnLoopbackNames) { EXPECT_EQ(is_own_host(GetParam().value, port), GetParam().allowed) << GetParam().value; }
TEST_P(OriginTest, OnlyOwnPages) { EXPECT_EQ(is_own_origin(GetParam().value, port), GetParam().allowed) << GetParam().value; }

// The name matches in any letter case, but the port must be there and match to the end:
// "localhost:81234" begins with "localhost:8123" and is still refused, as is a trailing space.
INSTANTIATE_TEST_SUITE_P(Hosts, HostTest,
                         ::testing::Values(GuardCase{"localhost:8123", true}, GuardCase{"LocalHost:8123", true},
                                           GuardCase{"127.0.0.1:8123", true}, GuardCase{"[::1]:8123", true},
                                           GuardCase{"localhost", false}, GuardCase{"localhost:8124", false},
                                           GuardCase{"localhost:81234", false}, GuardCase{"evil.example:8123", false},
                                           GuardCase{"localhost.evil.example:8123", false},
                                           GuardCase{"127.0.0.2:8123", false}, GuardCase{"", false},
                                           GuardCase{"localhost:8123 ", false}));

// An origin is scheme, host and port with no path, so even a final slash is refused. Browsers send
// "null" for an origin they will not name.
INSTANTIATE_TEST_SUITE_P(Origins, OriginTest,
                         ::testing::Values(GuardCase{"http://localhost:8123", true},
                                           GuardCase{"http://127.0.0.1:8123", true},
                                           GuardCase{"http://[::1]:8123", true},
                                           GuardCase{"https://localhost:8123", false},
                                           GuardCase{"http://localhost:8124", false},
                                           GuardCase{"http://localhost:8123/", false},
                                           GuardCase{"http://evil.example", false}, GuardCase{"null", false},
                                           GuardCase{"", false}, GuardCase{"http://", false}));

// Sec-Fetch-Site or Sec-Fetch-Dest of a request for a page: absent, or a value.
struct FetchCase {
    // An absent header and an empty one differ: nullopt is allowed in both tables, "" in neither.
    std::optional<std::string> value;
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FetchCase.
void PrintTo(const FetchCase& c, std::ostream* out) { *out << c.value.value_or("(absent)"); }

class FetchSiteTest : public ::testing::TestWithParam<FetchCase> {};
class FetchDestinationTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(FetchSiteTest, OnlyTheUserOrOurOwnOrigin) {
    const auto& value = GetParam().value;
    EXPECT_EQ(asked_by_user_or_own_origin(value), GetParam().allowed) << value.value_or("(absent)");
}

// Unlike host names, these values are compared exactly: another letter case, a trailing space or a
// joined list is refused.
INSTANTIATE_TEST_SUITE_P(FetchSites, FetchSiteTest,
                         ::testing::Values(FetchCase{std::nullopt, true}, FetchCase{"none", true},
                                           FetchCase{"same-origin", true},
                                           FetchCase{"same-site", false},  // another port of localhost
                                           FetchCase{"cross-site", false}, FetchCase{"", false},
                                           FetchCase{"Same-Origin", false}, FetchCase{"same-origin ", false},
                                           FetchCase{"same-origin, same-site", false}));

TEST_P(FetchDestinationTest, OnlyATopLevelDocumentIsTheWindowsLoad) {
    const auto& value = GetParam().value;
    EXPECT_EQ(loads_a_window(value), GetParam().allowed) << value.value_or("(absent)");
}

INSTANTIATE_TEST_SUITE_P(FetchDestinations, FetchDestinationTest,
                         ::testing::Values(FetchCase{std::nullopt, true}, FetchCase{"document", true},
                                           FetchCase{"iframe", false}, FetchCase{"image", false},
                                           FetchCase{"empty", false}, FetchCase{"script", false}, FetchCase{"", false},
                                           FetchCase{"Document", false}));

}  // namespace
}  // namespace kestrova::http
