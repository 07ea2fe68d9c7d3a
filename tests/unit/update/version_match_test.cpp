#include "update/version_match.hpp"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* current;
    nlohmann::json service;
    bool newer;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.current << " against " << c.service.dump(); }

class MatchVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(MatchVersion, TellsWhetherTheServiceVersionIsNewer) {
    const auto& c = GetParam();
    EXPECT_EQ(kestrova::update::match_version(c.current, c.service), c.newer)
        << c.current << " against " << c.service.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchVersion,
    testing::Values(VersionCase{"9.0.0", "9.0.1", true}, VersionCase{"9.0.0", "9.0.0", false},
                    VersionCase{"9.0.0", "9.0", false},  // 9.0 counts as 9.0.0
                    VersionCase{"9.0.0", "9.1", true},   // filled up with a 0 after the 1
                    VersionCase{"9.0.1", "9.0", false},
                    VersionCase{"9.0", "9.0.1", false},    // only the current version's parts count
                    VersionCase{"9.0.0", "10.0.0", true},  // numbers, not texts
                    VersionCase{"9.10.0", "9.9.0", false}, VersionCase{"9.9.0", "9.10.0", true},
                    VersionCase{"9.0.0", "8.99.99", false},
                    VersionCase{"9.0.0", "09.0.1", true},                       // leading zeros are still numbers
                    VersionCase{"9.0.0", "99999999999999999999999.0.0", true},  // beyond 64 bits
                    VersionCase{"9.0.0", "9.0.x", false},
                    VersionCase{"9.0.0", "10.0.x", false},  // a bad part anywhere is no update
                    VersionCase{"9.0.0", "", false}, VersionCase{"9.0.0", "9..1", false},
                    VersionCase{"9.0.0", "9.0.1.", false}, VersionCase{"9.0.0", "-10.0.0", false},
                    VersionCase{"9.0.0", " 10.0.0", false}, VersionCase{"9.0.0", 10, false},  // not a text
                    VersionCase{"9.0.0", nullptr, false},
                    VersionCase{"9.0.0", nlohmann::json::array({"10.0.0"}), false},
                    VersionCase{"9.0.x", "10.0.0", false}));  // nor is a current version that is no number

}  // namespace
