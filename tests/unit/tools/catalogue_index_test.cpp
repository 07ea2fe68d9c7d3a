/*
 * Runs the index command on a product folder in a temporary directory and then queries the result
 * through the search library. The order matters: make writes the catalogue to _internal/app.data,
 * index reads it with the pages under resources, and only then can the index in _internal/search
 * be opened. Opening takes the version worked out from the same folder.
 */
#include "catalogue_commands.hpp"

#include "models/catalogue.hpp"
#include "models/whole_file.hpp"
#include "search/catalogue_pages.hpp"
#include "search/search_index.hpp"
#include "search/search_query.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using kestrova::test::TempDir;
using kestrova::test::tool;
using kestrova::test::ToolRun;
namespace search = kestrova::search;

// Loads the catalogue afresh and takes the version from its pages, the value open_index needs to
// accept an index as ready. Call it only after app.data has been made, since the product is
// dereferenced even when the load expectation has failed.
std::string catalogue_version(const std::filesystem::path& folder) {
    kestrova::models::AppData catalogue(folder.string());
    EXPECT_TRUE(catalogue.load_data());
    return search::catalogue_pages(*catalogue.product(), folder).version;
}

TEST(CatalogueIndex, TheDemoProductsPagesAreIndexedUnderItsInternalFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "_internal");
    ASSERT_EQ(tool({"make", std::string(KESTROVA_SOURCE_DIR) + "/sample/catalogue.json", dir.file("_internal/app.data")})
                  .status,
              0);
    std::filesystem::copy(std::string(KESTROVA_SOURCE_DIR) + "/sample/resources", dir.path() / "resources",
                          std::filesystem::copy_options::recursive);
    const ToolRun run = tool({"index", dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The demo names one page it does not ship (the missing-page case).
    EXPECT_NE(run.out.find("страниц 14, пропущено 1"), std::string::npos) << run.out;

    const auto opened = search::open_index(dir.path() / "_internal" / "search", catalogue_version(dir.path()));
    ASSERT_EQ(opened.state, search::IndexState::ready);
    const auto answer = search::search(*opened.database, "фюзис");
    // An ASSERT, because the next line reads the first hit and an empty answer would have none.
    ASSERT_EQ(answer.hits.size(), 1u);
    EXPECT_EQ(answer.hits[0].id, "r101");
}

TEST(CatalogueIndex, AddressesOutsideTheResourcesAreNotRead) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "_internal");
    std::filesystem::create_directories(dir.path() / "resources");
    // This file really exists next to resources, so an address that climbed out would find it and
    // its word would become searchable. With no such file the test would pass for the wrong
    // reason.
    ASSERT_TRUE(kestrova::models::write_whole_file(dir.file("secret.html"), "<p>секретный</p>").ok());
    ASSERT_TRUE(kestrova::models::write_whole_file(dir.file("resources/a b.html"), "<p>открытый</p>").ok());
    // Only the first address stays inside: its query and fragment are cut off and %20 becomes a
    // space, giving "a b.html". The others leave by "..", by the same dots percent-encoded, by a
    // second slash that makes the rest look like an absolute path, or by not starting under
    // /resources at all.
    const std::string json = R"([{"$record": "ProductData", "fields": {"version": "2.0", "tree": [
        {"id": "in", "label": "Своя", "url": "/resources/a%20b.html?x=1#top", "type": "lesson", "parent": null},
        {"id": "up", "label": "Чужая", "url": "/resources/../secret.html", "type": "lesson", "parent": null},
        {"id": "enc", "label": "Чужая", "url": "/resources/%2e%2e/secret.html", "type": "lesson", "parent": null},
        {"id": "abs", "label": "Чужая", "url": "/resources//etc/passwd", "type": "lesson", "parent": null},
        {"id": "other", "label": "Чужая", "url": "/secret.html", "type": "lesson", "parent": null}]}}])";
    ASSERT_TRUE(kestrova::models::write_whole_file(dir.file("c.json"), json).ok());
    ASSERT_EQ(tool({"make", dir.file("c.json"), dir.file("_internal/app.data")}).status, 0);
    const ToolRun run = tool({"index", dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The four outside addresses do not count as skipped pages, so the skipped number stays 0.
    EXPECT_NE(run.out.find("страниц 1, пропущено 0"), std::string::npos) << run.out;
    const auto opened = search::open_index(dir.path() / "_internal" / "search", catalogue_version(dir.path()));
    ASSERT_EQ(opened.state, search::IndexState::ready);
    EXPECT_EQ(search::search(*opened.database, "открытый").hits.size(), 1u);
    EXPECT_TRUE(search::search(*opened.database, "секретный").hits.empty());
}

TEST(CatalogueIndex, AFolderWithoutACatalogueIsRefused) {
    TempDir dir;
    const ToolRun run = tool({"index", dir.path().string()});
    // Status 1 means the work failed; wrong arguments give 2 in the tests of the other commands.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("не прочитан"), std::string::npos);
}

}  // namespace
