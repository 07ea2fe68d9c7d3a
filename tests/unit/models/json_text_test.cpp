#include "models/json_text.hpp"

#include <gtest/gtest.h>

using namespace kestrova::models;

TEST(JsonText, ReadsAnyFormAlike) {
    const Value expected(Mapping{{"id", "a\"b\\"}, {"label", "Тема"}, {"n", 3}, {"x", 0.5}, {"ok", true}, {"url", nullptr}});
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
    EXPECT_NE(pretty->find("\n  \"data\": ["), std::string::npos);
    EXPECT_FALSE(to_json(Value(TextSet{"a"})).ok());
    EXPECT_FALSE(to_json(Value(Record{})).ok());
    // Control characters and quotes come back from the library's escaping.
    const Value tricky(std::string("a\x01\"\\\n</script>"));
    EXPECT_EQ(*parse_json(*to_json(tricky)), tricky);
}
