/*
 * Checks the test for whether an address leads to an existing file inside the program folder. Real
 * files are laid out inside and beside a temporary program folder, and a table of addresses is run
 * against them.
 */
#include "ui/resource_state/resource_file.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

struct AddressCase {
    std::string address;
    bool program_file;
};

TEST(ResourceFile, OnlyAddressesOfFilesInsideTheProgramFolderPass) {
    test::TempDir root;
    const auto program = root.path() / "program";
    std::filesystem::create_directories(program / "resources" / "intro");
    std::filesystem::create_directories(program / "resources" / "тема");
    std::ofstream(program / "resources" / "intro" / "quiz.html") << "<p>";
    std::ofstream(program / "resources" / "тема" / "стр 1.html") << "<p>";
    // Exists beside the program folder, so the addresses that climb with ".." point at a real
    // file: they are refused for where they lead, not because nothing is there.
    std::ofstream(root.path() / "secret.html") << "<p>";
    const std::string user_picture = (root.path() / "secret.html").string();

    // A fragment after # does not count as part of the file name, and percent escapes are decoded:
    // %2e stands for a dot and %2F for a slash.
    const std::vector<AddressCase> cases = {
        {"/resources/intro/quiz.html", true},
        {"resources/intro/quiz.html", true},
        {"/resources/intro/quiz.html#/r103", true},
        {"/resources/%D1%82%D0%B5%D0%BC%D0%B0/%D1%81%D1%82%D1%80%201.html", true},  // percent-encoded
        {"/resources/тема/стр 1.html", true},                                       // as typed
        {"/resources/intro/missing.html", false},
        {"/resources/intro", false},  // a folder
        {"", false},
        {"/", false},
        {"/resources/../../secret.html", false},
        {"/resources/%2e%2e/%2E%2E/secret.html", false},
        {"/resources/intro%2F..%2F..%2F..%2Fsecret.html", false},
        {"/resources\\..\\..\\secret.html", false},
        {user_picture, false},  // the user's own file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(names_program_file(program.string(), c.address), c.program_file);
    }
    // Without a program folder nothing can lie inside it, so even an address that passed above is
    // refused.
    EXPECT_FALSE(names_program_file("", "/resources/intro/quiz.html"));
}

}  // namespace
}  // namespace kestrova::ui
