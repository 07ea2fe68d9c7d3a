/*
 * Checks how StyleMap parses, merges and prints CSS declarations, keeping properties in the order
 * they were first added.
 */
#include "toolkit/style_map.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

TEST(StyleMap, LaterValueReplacesInPlace) {
    StyleMap style;
    style.add("padding-top: 5rem; color: red");
    style.add("color:blue;margin : 2rem ;");
    EXPECT_EQ(style.text(), "padding-top: 5rem; color: blue; margin: 2rem");
    EXPECT_EQ(style.get("margin"), "2rem");
    EXPECT_EQ(style.get("border"), std::nullopt);
}

TEST(StyleMap, SemicolonsInsideParenthesesAndQuotesStayInTheValue) {
    StyleMap style;
    style.add("background: url(data:image/png;base64,AAA=); font-family: 'a;b', serif; color: red");
    EXPECT_EQ(style.get("background"), "url(data:image/png;base64,AAA=)");
    EXPECT_EQ(style.get("font-family"), "'a;b', serif");
    EXPECT_EQ(style.get("color"), "red");
}

TEST(StyleMap, RemovesByPropertyAndIgnoresJunk) {
    StyleMap style;
    // Pieces without a colon or without a property name are dropped, and their neighbours still
    // count.
    style.add("a: 1; nonsense; : 2; b: 2; c: 3");
    // The argument of remove is split like a style, but only names matter: c goes although its
    // value was 3.
    style.remove("a; c: whatever");
    EXPECT_EQ(style.text(), "b: 2");
    style.assign("");
    EXPECT_TRUE(style.empty());
}

}  // namespace
}  // namespace kestrova::toolkit
