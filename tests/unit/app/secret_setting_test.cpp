/*
 * Sets or unsets the variable for each case and checks whether secret_from_environment returns its
 * value or an empty string.
 */
#include "app/secret_setting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrova::app {
namespace {

struct SecretCase {
    std::optional<std::string> value;  // nothing: the variable is not set
    std::string secret;
};

class SecretSettingTest : public ::testing::TestWithParam<SecretCase> {
protected:
    // The environment belongs to the whole process, so the variable is removed before another test
    // can see it.
    void TearDown() override { ::unsetenv(secret_variable); }
};

TEST_P(SecretSettingTest, OnlyALongPlainValueIsTaken) {
    if (GetParam().value) ::setenv(secret_variable, GetParam().value->c_str(), 1);
    else ::unsetenv(secret_variable);
    EXPECT_EQ(secret_from_environment(), GetParam().secret) << GetParam().value.value_or("(unset)");
}

const std::string good(32, 'a');

// 31 letters are refused and 32 accepted, which fixes the shortest length. The last three cases
// are longer than that, so they can fail only because of the characters added.
INSTANTIATE_TEST_SUITE_P(
    Values, SecretSettingTest,
    ::testing::Values(SecretCase{std::nullopt, ""}, SecretCase{"", ""}, SecretCase{std::string(31, 'a'), ""},
                      SecretCase{good, good},
                      SecretCase{"0123456789abcdef-ABCDEF_0123456789", "0123456789abcdef-ABCDEF_0123456789"},
                      SecretCase{good + ";", ""}, SecretCase{good + " ", ""}, SecretCase{good + "&x=1", ""}));

}  // namespace
}  // namespace kestrova::app
