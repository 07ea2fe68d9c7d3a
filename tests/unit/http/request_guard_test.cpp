/*
 * Checks the two predicates that compare a Host value and an Origin value with the loopback names
 * and one port. Both suites feed the same case type, an input and its expected verdict, and print
 * the input when a case fails. The port is an argument, so no server or socket is needed.
 */
#include "http/request_guard.hpp"

#include <gtest/gtest.h>

namespace kestrova::http {
namespace {

// The case texts spell this number out, so changing it alone turns the accepted cases into refused
// ones.
constexpr std::uint16_t port = 8123;

struct GuardCase {
    std::string value;
    bool allowed;
};

// A value list binds to a fixture class, so hosts and origins need one each; with a shared class
// both lists would run through both predicates.
class HostTest : public ::testing::TestWithParam<GuardCase> {};
class OriginTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(HostTest, OnlyOwnLoopbackNames) { EXPECT_EQ(is_own_host(GetParam().value, port), GetParam().allowed) << GetParam().value; }
TEST_P(OriginTest, OnlyOwnPages) { EXPECT_EQ(is_own_origin(GetParam().value, port), GetParam().allowed) << GetParam().value; }

// "localhost:81234" begins with an accepted value and "localhost.evil.example:8123" with an
// accepted name, so a prefix comparison would let them through. The trailing blank shows that
// input is not trimmed.
INSTANTIATE_TEST_SUITE_P(Hosts, HostTest,
                         ::testing::Values(GuardCase{"localhost:8123", true}, GuardCase{"LocalHost:8123", true},
                                           GuardCase{"127.0.0.1:8123", true}, GuardCase{"[::1]:8123", true},
                                           GuardCase{"localhost", false}, GuardCase{"localhost:8124", false},
                                           GuardCase{"localhost:81234", false}, GuardCase{"evil.example:8123", false},
                                           GuardCase{"localhost.evil.example:8123", false},
                                           GuardCase{"127.0.0.2:8123", false}, GuardCase{"", false},
                                           GuardCase{"localhost:8123 ", false}));

// The match is exact: even a lone "/" after the port is refused, and so is "null", which browsers
// send for an opaque origin.
INSTANTIATE_TEST_SUITE_P(Origins, OriginTest,
                         ::testing::Values(GuardCase{"http://localhost:8123", true},
                                           GuardCase{"http://127.0.0.1:8123", true},
                                           GuardCase{"http://[::1]:8123", true},
                                           GuardCase{"https://localhost:8123", false},
                                           GuardCase{"http://localhost:8124", false},
                                           GuardCase{"http://localhost:8123/", false},
                                           GuardCase{"http://evil.example", false}, GuardCase{"null", false},
                                           GuardCase{"", false}, GuardCase{"http://", false}));

}  // namespace
}  // namespace kestrova::http
