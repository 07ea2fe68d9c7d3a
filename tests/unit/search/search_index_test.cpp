/*
 * Runs write_index and open_index against real folders and checks the state an index is reported
 * in: ready, stale, missing or damaged. Further tests break an index, stop a build halfway and
 * offer unusable pages, then look at what is left on disk and in the log. The number of documents
 * tells an old index from a new one.
 */
#include "search/search_index.hpp"

#include "log_capture.hpp"
#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrova::search {
namespace {

TEST(SearchIndex, OneDocumentPerPageKeyedByTheNodeIdAndStampedWithTheVersion) {
    const test::IndexedProduct product;
    EXPECT_TRUE(product.summary().written);
    EXPECT_EQ(product.summary().pages, 4u);
    const auto opened = open_index(product.index(), "1.0 test");
    ASSERT_EQ(opened.state, IndexState::ready);
    EXPECT_EQ(opened.database->get_doccount(), 4u);
    // Each page is found by a term made of "Q" and its id.
    EXPECT_TRUE(opened.database->term_exists("Qspeed"));
    EXPECT_EQ(open_index(product.index(), "1.1 test").state, IndexState::stale);
    EXPECT_EQ(open_index(product.index() / "none", "1.0 test").state, IndexState::missing);
}

TEST(SearchIndex, ADamagedIndexIsNotUsedAndARebuildReplacesIt) {
    const test::IndexedProduct product;
    for (const auto& entry : std::filesystem::directory_iterator(product.index())) {
        if (entry.path().extension() != ".glass") continue;
        const auto size = std::filesystem::file_size(entry.path());
        // Opening for both reading and writing keeps the old content, so the file keeps its size
        // and only single bytes change.
        std::fstream file(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
        // Bytes 0, 97, 194 and so on are overwritten, so the damage reaches the start of the file
        // and is spread over its whole length.
        for (std::uintmax_t at = 0; at < size; at += 97) {
            file.seekp(static_cast<std::streamoff>(at));
            file.put('\x5A');
        }
    }
    EXPECT_EQ(open_index(product.index(), "1.0 test").state, IndexState::damaged);

    const auto page = product.index().parent_path() / "speed.html";
    // Built from one page instead of four, so the count of 1 below proves that nothing of the
    // damaged index was kept.
    const auto rebuilt = write_index(product.index(), {{"speed", "Скорость", page}}, "1.0 test");
    EXPECT_TRUE(rebuilt.written);
    const auto opened = open_index(product.index(), "1.0 test");
    ASSERT_EQ(opened.state, IndexState::ready);
    EXPECT_EQ(opened.database->get_doccount(), 1u);
}

TEST(SearchIndex, AStoppedBuildLeavesTheOldIndexAsItWas) {
    const test::IndexedProduct product;
    const auto page = product.index().parent_path() / "speed.html";
    std::size_t reported = 0;
    // The callback raises reported to 1 and returns 1 < 1, which is false, so the build is told to
    // stop at its first report. The new version "2" would make the old index look stale if any of
    // it had got through.
    const auto stopped = write_index(product.index(), {{"speed", "Скорость", page}, {"again", "Снова", page}}, "2",
                                     [&](std::size_t, std::size_t) { return ++reported < 1; });
    EXPECT_FALSE(stopped.written);
    EXPECT_EQ(reported, 1u);
    const auto opened = open_index(product.index(), "1.0 test");
    ASSERT_EQ(opened.state, IndexState::ready);
    EXPECT_EQ(opened.database->get_doccount(), 4u);
    // An unfinished build must not leave its temporary files beside the index either.
    for (const auto& entry : std::filesystem::directory_iterator(product.index().parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(SearchIndex, PagesTooLargeDeepOrMissingAreSkippedWithALogLine) {
    test::TempDir folder;
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<i>";
    std::ofstream(folder.path() / "deep.html") << deep << "дно";
    std::ofstream(folder.path() / "fine.html") << "<p>Обычная страница</p>";
    const test::LogCapture log;
    const auto summary = write_index(folder.path() / "search",
                                     {{"deep", "Глубокая", folder.path() / "deep.html"},
                                      {"gone", "Нет файла", folder.path() / "gone.html"},
                                      {"fine", "Обычная", folder.path() / "fine.html"}},
                                     "1");
    // Skipped pages do not fail the build: one good page out of three still gives a written index.
    EXPECT_TRUE(summary.written);
    EXPECT_EQ(summary.pages, 1u);
    EXPECT_EQ(summary.skipped, 2u);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Log lines come in the order of the pages given: the deep page first as a warning, then the
    // missing file as mere information.
    EXPECT_NE(lines[0].find("слишком глубоко вложена"), std::string::npos);
    EXPECT_EQ(lines[0].rfind("warning", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("info Страницы нет", 0), 0u) << lines[1];
}

}  // namespace
}  // namespace kestrova::search
