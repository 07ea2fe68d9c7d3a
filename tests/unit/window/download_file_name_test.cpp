/*
 * Runs download_file_name over pairs of a suggested and an expected name. The cases cover ordinary
 * names, path separators, leading dots and spaces, an embedded null byte, and names of which
 * nothing is left.
 */
#include "window/download_file_name.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrova::window {
namespace {

struct NameCase {
    std::string suggested;
    std::string proposed;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.suggested << '"'; }

class DownloadFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DownloadFileNameTest, ProposesAPlainNameInsideTheChosenFolder) {
    EXPECT_EQ(download_file_name(GetParam().suggested), GetParam().proposed);
}

// "../../.profile" loses its leading dots and has each slash replaced, giving "_.._.profile". The
// null byte case passes its length, 12, because a string built from the bare literal would end
// after "nul".
INSTANTIATE_TEST_SUITE_P(Names, DownloadFileNameTest,
                         ::testing::Values(NameCase{"урок 1.lesson", "урок 1.lesson"},
                                           NameCase{"archive.tar.gz", "archive.tar.gz"},
                                           NameCase{"../../.profile", "_.._.profile"},
                                           NameCase{"/etc/passwd", "_etc_passwd"},
                                           NameCase{"..\\windows\\win.ini", "_windows_win.ini"},
                                           NameCase{".hidden", "hidden"}, NameCase{"  spaced.txt  ", "spaced.txt"},
                                           NameCase{std::string("nul\0byte.txt", 12), "nul_byte.txt"},
                                           NameCase{"..", "файл"}, NameCase{". . .", "файл"}, NameCase{"", "файл"}));

}  // namespace
}  // namespace kestrova::window
