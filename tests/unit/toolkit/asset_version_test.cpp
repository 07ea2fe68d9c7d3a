/*
 * Checks that asset_version is a fingerprint of a folder's files: it changes with their content,
 * names and places, and with nothing else tried here. A table of changes is applied one at a time
 * to a freshly written folder, and the version before is compared with the version after. The
 * files are tiny, as only differences between them matter.
 */
#include "toolkit/asset_version.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace kestrova::toolkit {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, because an ofstream does not create them and would fail
// silently.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class AssetVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(folder / "client.js", "client();");
        write(folder / "quasar/quasar.css", ".q{}");
        write(folder / "quasar/lang/ru.js", "ru();");
    }
    void TearDown() override { fs::remove_all(folder); }

    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("asset-version-" + std::to_string(::getpid()));
};

struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
    bool new_version;
};

TEST_F(AssetVersionTest, AnyChangeOfAFileGivesANewVersionAndNothingElseDoes) {
    const Change changes[] = {
        {"one byte of a file", [](const fs::path& f) { write(f / "quasar/quasar.css", ".q{ }"); }, true},
        {"a file deep down", [](const fs::path& f) { write(f / "quasar/lang/ru.js", "ru(1);"); }, true},
        {"a file added", [](const fs::path& f) { write(f / "extra.css", ""); }, true},
        {"a file renamed", [](const fs::path& f) { fs::rename(f / "client.js", f / "client2.js"); }, true},
        {"a file moved to a folder",
         [](const fs::path& f) {
             // rename does not create the target's folder, so it has to exist first.
             fs::create_directories(f / "js");
             fs::rename(f / "client.js", f / "js/client.js");
         },
         true},
        {"a file removed", [](const fs::path& f) { fs::remove(f / "quasar/lang/ru.js"); }, true},
        {"the same content written again", [](const fs::path& f) { write(f / "client.js", "client();"); }, false},
        {"an empty folder added", [](const fs::path& f) { fs::create_directories(f / "empty"); }, false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // Called by hand so that each change starts from the same three files. The framework's own
        // SetUp and TearDown still run around the loop; rewriting the files or removing an absent
        // folder does no harm.
        SetUp();
        const auto before = asset_version(folder);
        EXPECT_EQ(before.size(), 16u);
        EXPECT_EQ(before.find_first_not_of("0123456789abcdef"), std::string::npos);
        change.apply(folder);
        EXPECT_EQ(asset_version(folder) != before, change.new_version);
        TearDown();
    }
}

TEST_F(AssetVersionTest, ACopyOfTheFolderHasTheSameVersion) {
    // The copy has another absolute path, so equal versions show that only paths inside the folder
    // count.
    const fs::path copy = folder.string() + "-copy";
    fs::copy(folder, copy, fs::copy_options::recursive);
    EXPECT_EQ(asset_version(copy), asset_version(folder));
    fs::remove_all(copy);
}

TEST_F(AssetVersionTest, AMissingFolderHasAVersionAndThrowsNothing) {
    // Different missing paths give one and the same version, so the path itself is not part of it.
    EXPECT_EQ(asset_version(folder / "missing"), asset_version(folder / "missing-too"));
    EXPECT_NE(asset_version(folder / "missing"), asset_version(folder));
}

}  // namespace
}  // namespace kestrova::toolkit
