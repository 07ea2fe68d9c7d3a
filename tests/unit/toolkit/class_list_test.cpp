/*
 * Checks that ClassList splits text on any run of spaces or tabs and keeps a name's first place
 * when it is added again.
 */
#include "toolkit/class_list.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

TEST(ClassList, KeepsFirstOrderAndEachNameOnce) {
    ClassList list;
    list.add("column  items-center\tfull-width");
    list.add("items-center bg-white column");
    EXPECT_EQ(list.text(), "column items-center full-width bg-white");
}

TEST(ClassList, RemovesAndAssigns) {
    ClassList list;
    list.add("a b c");
    // "x" is not in the list, and removing it changes nothing.
    list.remove("b x");
    EXPECT_EQ(list.text(), "a c");
    EXPECT_TRUE(list.contains("a"));
    EXPECT_FALSE(list.contains("b"));
    list.assign("  d ");
    EXPECT_EQ(list.text(), "d");
    list.assign("");
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kestrova::toolkit
