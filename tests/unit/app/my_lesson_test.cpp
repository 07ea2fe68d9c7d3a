/*
 * Checks the root record my_lesson returns: its keys in their fixed order, its starting values and
 * its empty list of children, and that two calls give records with nothing in common.
 */
#include "lesson/my_lesson.hpp"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(MyLesson, RootRecordInItsKeyOrder) {
    const models::Value root = lesson::my_lesson();
    ASSERT_TRUE(root.is_mapping());
    std::vector<std::string> keys;
    for (const auto& [key, value] : root.mapping()) keys.push_back(key.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "url", "type", "parent", "icon", "children"}));
    EXPECT_EQ(root.mapping().get("id"), models::Value("rootlesson"));
    EXPECT_EQ(root.mapping().get("label"), models::Value("Мой урок"));
    // The key list above contains url, so this null is a stored value and not a missing key.
    EXPECT_TRUE(root.mapping().get("url").is_null());
    EXPECT_EQ(root.mapping().get("type"), models::Value("folder"));
    EXPECT_TRUE(root.mapping().get("parent").is_null());
    EXPECT_EQ(root.mapping().get("icon"), models::Value("album"));
    ASSERT_TRUE(root.mapping().get("children").is_list());
    EXPECT_TRUE(root.mapping().get("children").list().empty());
}

TEST(MyLesson, EveryRootIsAFreshRecord) {
    const models::Value a = lesson::my_lesson();
    const models::Value b = lesson::my_lesson();
    // A const Value still lets its mapping be changed, so if both calls handed out one shared
    // record, the new label and child would show up in b.
    a.mapping().set("label", "Урок 1");
    a.mapping().find("children")->list().push_back(models::Value(models::Mapping{{"id", "x"}}));
    EXPECT_EQ(b.mapping().get("label"), models::Value("Мой урок"));
    EXPECT_TRUE(b.mapping().get("children").list().empty());
}
