/*
 * Checks how the home folder path is built, where the home directory is looked up, and that
 * getAppPath gives the folder of the running test binary.
 */
#include "app/app_path.hpp"
#include "app/home_folder.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace kestrova::app;

TEST(HomeFolder, KestrovaFolderInTheUsersHomeWithForwardSlashes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/anna", "/home/anna/kestrova"},
        {"/home/anna/", "/home/anna/kestrova"},
        {"C:\\Users\\Анна", "C:/Users/Анна/kestrova"},
        {"/", "/kestrova"},
    };
    for (const auto& [home, expected] : cases) EXPECT_EQ(kestrova_home(home), expected) << home;
}

TEST(HomeFolder, HomeVariableFirstThenThePasswordDatabase) {
    const char* saved = std::getenv("HOME");
    // Copied before the first setenv, because the text getenv points to may not survive a change
    // of the variable.
    const std::string kept = saved ? saved : "";
    ::setenv("HOME", "/tmp/somebody", 1);
    EXPECT_EQ(user_home_directory(), "/tmp/somebody");
    // An unset HOME and an empty one must both lead to the password database entry of the real
    // user id.
    for (bool unset : {true, false}) {
        if (unset) ::unsetenv("HOME");
        else ::setenv("HOME", "", 1);
        const passwd* entry = ::getpwuid(::getuid());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(user_home_directory(), entry->pw_dir);
    }
    if (saved) ::setenv("HOME", kept.c_str(), 1);
}

TEST(AppPath, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(getAppPath(), std::filesystem::canonical(KESTROVA_TEST_BINARY_FOLDER).string());
    EXPECT_EQ(forward_slashes("a\\b\\c/d"), "a/b/c/d");
}
