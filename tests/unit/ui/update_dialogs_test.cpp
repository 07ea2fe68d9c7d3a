/*
 * Formats download progress as Russian text: megabytes to one decimal, and with a known non-zero
 * total also that total and a whole percent, with received held to the total.
 */
#include "ui/update/update_dialogs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrova::ui {
namespace {

constexpr std::uint64_t mib = 1024 * 1024;

TEST(UpdateProgressText, MegabytesWithACommaAndTheWholePercent) {
    struct Case {
        std::uint64_t received;
        std::optional<std::uint64_t> total;
        std::string text;
    };
    // Megabytes are rounded but the percent is cut down, so one byte short of 200 MB shows 200,0
    // and still 99 %. 5 of 8 GB is 62.5 percent, shown as 62. 52428 bytes is just under 0.05 MB,
    // 52429 just over.
    const Case cases[] = {
        {0, std::nullopt, "0,0 МБ"},
        {mib + mib / 2, std::nullopt, "1,5 МБ"},
        {mib, 0, "1,0 МБ"},  // a size of nothing says nothing
        {52428, std::nullopt, "0,0 МБ"},
        {52429, std::nullopt, "0,1 МБ"},  // tenths rounded
        {1, 3 * mib, "0,0 из 3,0 МБ (0 %)"},
        {mib + mib / 2, 3 * mib, "1,5 из 3,0 МБ (50 %)"},
        {200 * mib - 1, 200 * mib, "200,0 из 200,0 МБ (99 %)"},  // never 100 % before the end
        {3 * mib, 3 * mib, "3,0 из 3,0 МБ (100 %)"},
        {4 * mib, 3 * mib, "3,0 из 3,0 МБ (100 %)"},  // more than the server told
        {5ULL * 1024 * mib, 8ULL * 1024 * mib, "5120,0 из 8192,0 МБ (62 %)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress_text({.received = c.received, .total = c.total}), c.text)
            << c.received << " of " << (c.total ? std::to_string(*c.total) : "?");
    }
}

}  // namespace
}  // namespace kestrova::ui
