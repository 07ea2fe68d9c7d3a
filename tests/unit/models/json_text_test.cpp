/*
 * Checks the two directions of JSON text handling: parse_json turns text into a Value and to_json
 * turns a Value into text, and either gives a result that is asked ok() before it is dereferenced.
 * Some tests compare with values written out by hand, others write a value and read it back.
 * Refusals are checked through ok() and, for malformed text, through the place or cause named in
 * reason().
 */
#include "models/json_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

using namespace kestrova::models;

TEST(JsonText, ReadsAnyFormAlike) {
    const Value expected(Mapping{{"id", "a\"b\\"}, {"label", "Тема"}, {"n", 3}, {"x", 0.5}, {"ok", true}, {"url", nullptr}});
    // The second form differs from the first only in spelling: extra whitespace, Unicode escapes
    // for the letters of Тема, and 5e-1 for 0.5.
    const char* forms[] = {
        R"({"id":"a\"b\\","label":"Тема","n":3,"x":0.5,"ok":true,"url":null})",
        "  {\n\t\"id\" : \"a\\\"b\\\\\" ,\r\n \"label\":\"\\u0422\\u0435\\u043c\\u0430\", \"n\":3, \"x\":5e-1, \"ok\":true, \"url\":null }\n",
    };
    for (const char* text : forms) {
        auto v = parse_json(text);
        ASSERT_TRUE(v.ok()) << v.reason();
        EXPECT_EQ(*v, expected) << text;
    }
}

// The second "b" replaces the value 1 with 3 but keeps the place of the first, so the keys run b,
// a and not a, b.
TEST(JsonText, KeepsKeyOrderAndLetsALaterDuplicateWinInPlace) {
    auto v = parse_json(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.ok());
    const auto& entries = v->mapping().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "b");
    EXPECT_EQ(entries[0].second, Value(3));
    EXPECT_EQ(entries[1].first, "a");
}

TEST(JsonText, FailuresNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"{\"a\": 1,\n  \"b\" 2}", "строка 2, столбец 7"},
        {"[1, 2", "строка 1"},
        {"", "строка 1"},
        {"{} {}", "лишние данные"},
        {"\"\xC3\x28\"", "строка 1"},
    };
    for (const auto& c : cases) {
        auto v = parse_json(c.text);
        ASSERT_FALSE(v.ok()) << c.text;
        EXPECT_NE(v.reason().find(c.where), std::string::npos) << v.reason();
    }
}

TEST(JsonText, NestingIsBoundedBothWays) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto v = parse_json(deep);
    EXPECT_FALSE(v.ok());
    // Lists nested max_nesting - 1 deep must still pass in both directions. Compact output adds no
    // spaces, so it equals the input text exactly.
    const std::string fits = std::string(max_nesting - 1, '[') + std::string(max_nesting - 1, ']');
    auto ok = parse_json(fits);
    ASSERT_TRUE(ok.ok()) << ok.reason();
    EXPECT_EQ(*to_json(*ok), fits);
}

TEST(JsonText, WritesCompactOrIndentedAndRefusesOtherKinds) {
    const Value v(Mapping{{"data", List{Mapping{{"id", "1"}, {"label", "Мой урок"}}}}, {"url", nullptr}});
    EXPECT_EQ(*to_json(v), R"({"data":[{"id":"1","label":"Мой урок"}],"url":null})");
    auto pretty = to_json(v, 2);
    ASSERT_TRUE(pretty.ok());
    EXPECT_EQ(*parse_json(*pretty), v);
    // An indent of 2 puts the outer key on its own line after two spaces, with a space after its
    // colon.
    EXPECT_NE(pretty->find("\n  \"data\": ["), std::string::npos);
    EXPECT_FALSE(to_json(Value(TextSet{"a"})).ok());
    EXPECT_FALSE(to_json(Value(Record{})).ok());
    // Control characters and quotes come back from the library's escaping.
    const Value tricky(std::string("a\x01\"\\\n</script>"));
    EXPECT_EQ(*parse_json(*to_json(tricky)), tricky);
}

// JSON has no literal for infinity, so the printed text must be one that parse_json takes back to
// the same infinity, as it does 1e400 in the number cases below.
TEST(JsonText, InfinitiesPrintToTextsThatReadBackAndNaNIsRefused) {
    for (const double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        const Value v(List{d});
        auto text = to_json(v);
        ASSERT_TRUE(text.ok());
        auto again = parse_json(*text);
        ASSERT_TRUE(again.ok()) << *text;
        EXPECT_EQ(*again, v);
    }
    EXPECT_FALSE(to_json(Value(std::numeric_limits<double>::quiet_NaN())).ok());
}

// Every number is taken from its own text: integers exactly, all else as the double
// nearest to the text (the compiler's reading of the same literal is the reference).
TEST(JsonText, NumbersAreReadExactlyFromTheirText) {
    struct Case {
        const char* text;
        Value expected;
    };
    // Whole numbers stay integers up to the 64-bit limits; one past either limit becomes a double.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
    // show. The smallest positive double is about 4.94e-324: 3e-324 is over half of it and rounds
    // up, 2e-324 is under half and gives zero.
    const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"9007199254740993", std::int64_t{9007199254740993}},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 9223372036854775808.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"1.0", 1.0},
        {"1E2", 100.0},
        {"-0.0", -0.0},
        {"-2.5e-300", -2.5e-300},
        {"-2.5000000000000003e-300", -2.5000000000000003e-300},
        {"5e-324", 5e-324},
        {"3e-324", 5e-324},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
        {"1e308", 1e308},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.30000000000000004", 0.30000000000000004},
        {"9007199254740993.0", 9007199254740993.0},
        {"2.00000000000000011102230246251565404236316680908203125", 2.00000000000000011102230246251565404236316680908203125},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1.8e308", std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.0001e-322", 0.0},
        {"123456e-330", 0.0},
        {"2e-324", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each number is read both as the whole document and inside a list, so it ends once at the
        // end of the text and once at a bracket.
        for (const std::string& text : {std::string(c.text), "[" + std::string(c.text) + "]"}) {
            auto v = parse_json(text);
            ASSERT_TRUE(v.ok()) << v.reason();
            const Value& n = v->is_list() ? v->list().at(0) : *v;
            // The kind is settled before the value is taken: "0" must be an integer and "1.0" a
            // double.
            ASSERT_EQ(n.kind(), c.expected.kind());
            if (n.is_int()) {
                EXPECT_EQ(n.as_int(), c.expected.as_int());
            } else {
                // Bits are compared because 0.0 == -0.0 holds, and == would miss a lost sign in
                // the case of -1e-400.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(n.as_double()), std::bit_cast<std::uint64_t>(c.expected.as_double()))
                    << n.as_double();
            }
        }
    }
}
