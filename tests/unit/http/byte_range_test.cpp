/*
 * Table test of choose_byte_range: a Range header and a file size go in, and out comes a part of
 * the file, a refusal or the whole file. One parameterised test runs over the table of cases. The
 * cases separate well-formed ranges that miss the file, which are unsatisfiable, from headers that
 * are malformed, in another unit or ask for several ranges, which fall back to the whole file.
 */
#include "http/byte_range.hpp"

#include <gtest/gtest.h>

namespace kestrova::http {
namespace {

using Kind = RangeChoice::Kind;

// first and length default to zero so that cases without a part can leave them out; the test reads
// them only for Kind::partial.
struct RangeCase {
    std::string header;
    std::uint64_t size;
    Kind kind;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the case in a
// failure message.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.header << "\" of " << c.size; }

class ByteRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangeTest, ChoosesTheRange) {
    const auto& c = GetParam();
    const auto choice = choose_byte_range(c.header, c.size);
    ASSERT_EQ(choice.kind, c.kind);
    if (c.kind == Kind::partial) {
        EXPECT_EQ(choice.range.first, c.first);
        EXPECT_EQ(choice.range.length, c.length);
        // last() is inclusive: first 95 and length 5 end at byte 99.
        EXPECT_EQ(choice.range.last(), c.first + c.length - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ByteRangeTest,
    ::testing::Values(
        RangeCase{"bytes=0-9", 100, Kind::partial, 0, 10},
        RangeCase{"bytes=10-", 100, Kind::partial, 10, 90},
        RangeCase{"bytes=-5", 100, Kind::partial, 95, 5},
        RangeCase{"bytes=-500", 100, Kind::partial, 0, 100},       // suffix longer than the file
        RangeCase{"bytes=90-1000", 100, Kind::partial, 90, 10},    // end beyond the file is clamped
        RangeCase{"bytes=99-99", 100, Kind::partial, 99, 1},
        RangeCase{"Bytes = 5-6", 100, Kind::partial, 5, 2},
        RangeCase{"bytes=100-", 100, Kind::unsatisfiable},
        RangeCase{"bytes=200-300", 100, Kind::unsatisfiable},
        RangeCase{"bytes=-0", 100, Kind::unsatisfiable},
        RangeCase{"bytes=0-", 0, Kind::unsatisfiable},
        RangeCase{"bytes=-5", 0, Kind::unsatisfiable},
        RangeCase{"bytes=9-3", 100, Kind::whole_file},              // malformed: ignored
        RangeCase{"bytes=abc", 100, Kind::whole_file},
        RangeCase{"bytes=1-2x", 100, Kind::whole_file},
        RangeCase{"bytes=-", 100, Kind::whole_file},
        RangeCase{"bytes=--5", 100, Kind::whole_file},
        RangeCase{"bytes=18446744073709551616-", 100, Kind::whole_file},  // overflow
        RangeCase{"items=0-9", 100, Kind::whole_file},
        RangeCase{"0-9", 100, Kind::whole_file},
        RangeCase{"bytes=0-1,5-6", 100, Kind::whole_file},          // several ranges: the whole file
        RangeCase{"", 100, Kind::whole_file}));

}  // namespace
}  // namespace kestrova::http
