/*
 * Checks how JSON values are read as C++ types and how a text becomes a JavaScript literal. The
 * readers do not convert between kinds: a value of another kind gives an empty text, no number or
 * false. EventArgs gives the same results for an argument chosen by its index. The literals are
 * parsed back as JSON, so the tests fix the round trip and not the exact escapes.
 */
#include "toolkit/event_args.hpp"
#include "toolkit/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

// A value and what each of the four readers must return for it. An empty optional means that there
// is no number, which is not the same as zero.
struct ReadCase {
    Json value;
    std::string text;
    std::optional<double> number;
    std::optional<std::int64_t> integer;
    bool flag;
};

TEST(JsonReading, EachTypeReadsOnlyFromItsOwnKind) {
    // The 64-bit edges are uneven: -2^63 is INT64_MIN and fits, while 2^63 is one more than
    // INT64_MAX and does not. INT64_MAX itself rounds up to 2^63 as a double, so a comparison with
    // it in doubles would let 2^63 through.
    const std::vector<ReadCase> cases = {
        {"Мир", "Мир", std::nullopt, std::nullopt, false},
        {"12", "12", std::nullopt, std::nullopt, false},   // no guessing from texts
        {"", "", std::nullopt, std::nullopt, false},
        {42, "", 42.0, 42, false},
        {-7, "", -7.0, -7, false},
        {2.5, "", 2.5, std::nullopt, false},
        {800.0, "", 800.0, 800, false},                    // browsers send whole numbers as doubles
        {1e300, "", 1e300, std::nullopt, false},           // beyond 64 bits
        {-9223372036854775808.0, "", -9223372036854775808.0, INT64_MIN, false},
        {9223372036854775808.0, "", 9223372036854775808.0, std::nullopt, false},
        {Json(std::uint64_t{18446744073709551615u}), "", 18446744073709551615.0, std::nullopt, false},
        {true, "", std::nullopt, std::nullopt, true},
        {false, "", std::nullopt, std::nullopt, false},
        {nullptr, "", std::nullopt, std::nullopt, false},
        {Json::array({"a"}), "", std::nullopt, std::nullopt, false},
        {Json::object({{"text", "a"}}), "", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(text_of(c.value), c.text);
        EXPECT_EQ(number_of(c.value), c.number);
        EXPECT_EQ(integer_of(c.value), c.integer);
        EXPECT_EQ(flag_of(c.value), c.flag);
    }
}

TEST(JsonReading, EventArgumentsAreReadByIndexAndAbsentOnesAreEmpty) {
    const EventArgs event{"update:selected", Json::array({"r1", 3, true})};
    EXPECT_EQ(event.text(), "r1");
    EXPECT_EQ(event.integer(1), 3);
    EXPECT_EQ(event.number(1), 3.0);
    EXPECT_TRUE(event.flag(2));
    // The argument is there but is a number, so its text is empty just as for an absent one.
    EXPECT_EQ(event.text(1), "");
    EXPECT_TRUE(event.value(3).is_null());
    EXPECT_EQ(event.text(3), "");
    EXPECT_EQ(event.number(3), std::nullopt);

    // Arguments that are not an array count as none; the text is not taken for the first argument.
    const EventArgs odd{"click", Json("not a list")};
    EXPECT_TRUE(odd.value().is_null());
    EXPECT_EQ(odd.text(), "");
}

TEST(JsLiteral, EveryTextStaysOneLiteral) {
    // The length of 8 keeps the bytes after the NUL, where a plain C string would end.
    const std::vector<std::string> texts = {
        "plain", "it's", R"(say "hi")", "back\\slash", "line\nbreak\r\n", "</script><script>alert(1)</script>",
        "\u2028\u2029", std::string("nul\0byte", 8), "Кириллица", "\x1f\x7f", "`${x}`",
    };
    for (const auto& text : texts) {
        const std::string literal = js_literal(text);
        SCOPED_TRACE(literal);
        // Two characters at least, so that front and back exist and are two different quotes.
        ASSERT_GE(literal.size(), 2u);
        EXPECT_EQ(literal.front(), '"');
        EXPECT_EQ(literal.back(), '"');
        EXPECT_EQ(literal.find_first_of("\n\r", 0), std::string::npos);
        EXPECT_EQ(Json::parse(literal), text);
    }
}

TEST(JsLiteral, BytesThatAreNotUtf8AreReplacedNotThrown) {
    // The literal is split because a hex escape takes in all hex digits that follow, and c and d
    // are such digits.
    const std::string broken = "ab\xff\xfe" "cd";
    const std::string literal = js_literal(broken);
    const Json back = Json::parse(literal);
    // Each of the two bad bytes gets a replacement character of its own.
    EXPECT_EQ(back, "ab\uFFFD\uFFFDcd");
}

}  // namespace
}  // namespace kestrova::toolkit
