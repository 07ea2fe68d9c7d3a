/*
 * Pins down the two validators used for HTTP caching: entity tags made from a pair of numbers, and
 * dates in their fixed English form. The tag tests set weak comparison for If-None-Match against
 * strong comparison for If-Range, and the date tests cover both directions and a changed locale.
 */
#include "http/etag.hpp"
#include "http/http_date.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace kestrova::http {
namespace {

TEST(ETagTest, ChangesWithSizeAndTime) {
    const auto tag = ETag::for_file(1024, 1'700'000'000'123'456'789);
    EXPECT_NE(tag.opaque, ETag::for_file(1025, 1'700'000'000'123'456'789).opaque);
    // The second number differs by one in its last digit, so a tag built from a rounded value
    // would fail here.
    EXPECT_NE(tag.opaque, ETag::for_file(1024, 1'700'000'000'123'456'790).opaque);
    EXPECT_EQ(tag.text(), "\"" + tag.opaque + "\"");
}

TEST(ETagTest, NoneMatchUsesWeakComparison) {
    const auto tag = ETag::for_file(10, 20);
    const auto quoted = tag.text();
    EXPECT_TRUE(none_match_hits(quoted, tag));
    EXPECT_TRUE(none_match_hits("W/" + quoted, tag));
    EXPECT_TRUE(none_match_hits("\"other\", " + quoted, tag));
    EXPECT_TRUE(none_match_hits(" * ", tag));
    EXPECT_FALSE(none_match_hits("\"other\"", tag));
    EXPECT_FALSE(none_match_hits(tag.opaque, tag));   // unquoted is no tag
    EXPECT_FALSE(none_match_hits("", tag));
}

TEST(ETagTest, IfRangeNeedsStrongMatch) {
    const auto tag = ETag::for_file(10, 20);
    EXPECT_TRUE(strong_match(tag.text(), tag));
    // The same W/ form that none_match_hits accepts above must be refused here, as a weak tag does
    // not promise identical bytes.
    EXPECT_FALSE(strong_match("W/" + tag.text(), tag));
    EXPECT_FALSE(strong_match("\"x\"", tag));
}

TEST(HttpDateTest, RoundTripsImfFixdate) {
    EXPECT_EQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT"), std::optional<std::time_t>(784111777));
    EXPECT_EQ(parse_http_date("yesterday"), std::nullopt);
    EXPECT_EQ(parse_http_date(""), std::nullopt);
}

TEST(HttpDateTest, IgnoresTheProcessLocale) {
    // GTK switches the C locale to the user's (Russian) one.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8") && !std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP();
    std::locale::global(std::locale(""));
    const auto text = format_http_date(784111777);
    const auto parsed = parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT");
    // Both locales are restored before the expectations. Setting the global C++ locale to a named
    // one also sets the C locale, so setlocale has to come second or the saved value would be
    // overwritten.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parsed, std::optional<std::time_t>(784111777));
}

}  // namespace
}  // namespace kestrova::http
