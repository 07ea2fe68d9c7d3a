/*
 * Checks how BackgroundIndex settles on a search index: the product's own, or one built in the
 * user's folder when that cannot be used. The outcome arrives as closures posted to a PostedQueue,
 * which run on the test's thread inside run_until, so nothing changes for the test before that
 * call. A test therefore prepares the folders, creates the queue and then the index, calls start,
 * and runs the queue until database() is set.
 */
#include "search/background_index.hpp"

#include "search/search_query.hpp"
#include "posted_queue.hpp"
#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrova::search {
namespace {

using test::PostedQueue;

// Writes the sample pages to disk as HTML files and lists them under version "7 abc", the version
// an index must carry to be used. Neither index folder is made here; a test that needs one calls
// write_index first.
struct Product {
    test::TempDir folder;
    CataloguePages pages;
    Product() {
        for (const auto& page : test::physics_pages()) {
            const auto file = folder.path() / (page.id + ".html");
            std::ofstream(file) << page.html;
            pages.pages.push_back({page.id, page.label, file});
        }
        pages.version = "7 abc";
    }
    [[nodiscard]] std::filesystem::path product_index() const { return folder.path() / "product-search"; }
    [[nodiscard]] std::filesystem::path user_index() const { return folder.path() / "user" / "search"; }
};

TEST(BackgroundIndex, WithoutTheProductsIndexOneIsBuiltInTheUsersFolderWithProgress) {
    const Product product;
    PostedQueue loop;
    std::vector<std::string> hints;
    BackgroundIndex index(loop.post());
    // The callback is set before start so that the first hint is caught too.
    index.on_change([&] { hints.push_back(index.hint()); });
    index.start(product.product_index(), product.user_index(), product.pages);
    ASSERT_TRUE(loop.run_until([&] { return index.database() != nullptr; }));
    EXPECT_EQ(search(*index.database(), "фюзис").hits.size(), 1u);
    EXPECT_TRUE(index.hint().empty());
    ASSERT_GE(hints.size(), 2u);
    EXPECT_EQ(hints.front(), "Поиск готовится…");
    // The last entry is left for the change that brings the finished index, so full progress is
    // looked for just before it. The size check above keeps this subtraction in range.
    EXPECT_EQ(hints[hints.size() - 2], "Поиск готовится: 100%");
    EXPECT_EQ(open_index(product.user_index(), "7 abc").state, IndexState::ready);
}

// Until the worker has told, even a ready index may still be under its check: a field
// shown meanwhile says search is getting ready rather than finding nothing. The folder
// comes with the index, for a thread that opens it itself.
TEST(BackgroundIndex, SaysItIsGettingReadyUntilTheOutcomeIsHandedOver) {
    const Product product;
    ASSERT_TRUE(write_index(product.product_index(), product.pages.pages, "7 abc").written);
    PostedQueue loop;
    BackgroundIndex index(loop.post());
    EXPECT_EQ(index.hint(), "Поиск готовится…");
    index.start(product.product_index(), product.user_index(), product.pages);
    // Even if the worker has already finished, its closure is still waiting in the queue, so the
    // hint and the empty folder do not depend on timing.
    EXPECT_EQ(index.hint(), "Поиск готовится…");
    EXPECT_TRUE(index.folder().empty());
    ASSERT_TRUE(loop.run_until([&] { return index.database() != nullptr; }));
    EXPECT_EQ(index.hint(), "");
    EXPECT_EQ(index.folder(), product.product_index());
}

TEST(BackgroundIndex, TheProductsOwnIndexIsUsedWhenItIsOfThisCatalogue) {
    const Product product;
    // Only one page is indexed here, so a document count of 1 below proves that this index was
    // opened and not rebuilt from the whole catalogue.
    ASSERT_TRUE(write_index(product.product_index(), {product.pages.pages[0]}, "7 abc").written);
    PostedQueue loop;
    BackgroundIndex index(loop.post());
    index.start(product.product_index(), product.user_index(), product.pages);
    ASSERT_TRUE(loop.run_until([&] { return index.database() != nullptr; }));
    EXPECT_EQ(index.database()->get_doccount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(product.user_index()));
}

// Both places fail for different reasons: the product's index carries another version, and the
// user's has the right version but damaged files. Each holds one page, so a count of 4 can come
// only from a rebuild.
TEST(BackgroundIndex, AStaleOrDamagedIndexIsRebuilt) {
    const Product product;
    ASSERT_TRUE(write_index(product.product_index(), {product.pages.pages[0]}, "6 old").written);
    ASSERT_TRUE(write_index(product.user_index(), {product.pages.pages[0]}, "7 abc").written);
    // Just the .glass files, the tables of Xapian's glass backend, are cut to 100 bytes; the
    // folder and its other files stay, so the index is still found but cannot be used.
    for (const auto& entry : std::filesystem::directory_iterator(product.user_index()))
        if (entry.path().extension() == ".glass") std::filesystem::resize_file(entry.path(), 100);
    PostedQueue loop;
    BackgroundIndex index(loop.post());
    index.start(product.product_index(), product.user_index(), product.pages);
    ASSERT_TRUE(loop.run_until([&] { return index.database() != nullptr; }));
    EXPECT_EQ(index.database()->get_doccount(), 4u);
}

}  // namespace
}  // namespace kestrova::search
