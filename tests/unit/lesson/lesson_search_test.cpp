/*
 * Hands items and queries to a lesson search whose worker does the indexing, and checks what comes
 * back. Answers arrive through a posted queue, so a test sees one when it runs that queue. The
 * tests hold the search to the order of its work: a query reflects the changes handed over before
 * it, and answers keep the order of the questions. The last one destroys a search that still has
 * work waiting.
 */
#include "lesson/lesson_search.hpp"

#include "lesson_fixture.hpp"
#include "posted_queue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::lesson {
namespace {

// The order of the members matters: search is built from folder and loop and, declared last, is
// destroyed first, while both still exist.
struct Searching {
    test::LessonFolder folder;
    test::PostedQueue loop;
    LessonSearch search{std::filesystem::path(folder.folders.program_directory) / "lesson_search",
                        folder.folders.user_directory, loop.post()};

    // The ids found, as the loop is told of them.
    std::vector<std::string> found(const std::string& typed) {
        // Empty means no answer yet, which differs from an answer without hits.
        std::optional<search::SearchAnswer> answer;
        const auto asked_on = std::this_thread::get_id();
        search.search(typed, {}, [&](search::SearchAnswer given) {
            // The callback has to run on the thread that asked, not on the search's worker.
            EXPECT_EQ(std::this_thread::get_id(), asked_on);
            answer = std::move(given);
        });
        EXPECT_TRUE(loop.run_until([&] { return answer.has_value(); }));
        std::vector<std::string> ids;
        if (answer)
            for (const auto& hit : answer->hits) ids.push_back(hit.id);
        return ids;
    }
};

// The file is empty at the sync and gets its text before the update. Nothing waits in between, so
// the query must come after both in the worker's order.
TEST(LessonSearch, AQuerySeesEveryChangeHandedOverBeforeIt) {
    Searching lesson;
    const std::string note = lesson.folder.path("note1.t");
    test::put_file(note, "");
    lesson.search.sync({{"note1", "Текстовая заметка", note, ""}});
    test::put_file(note, "<p>маятник Фуко</p>");
    lesson.search.update({"note1", "Текстовая заметка", note, ""});
    EXPECT_EQ(lesson.found("маятник"), std::vector<std::string>{"note1"});
}

TEST(LessonSearch, AWholeLessonHandedOverDropsEarlierChangesOfItemsNoLongerThere) {
    Searching lesson;
    const std::string note = lesson.folder.path("note1.t");
    test::put_file(note, "<p>маятник</p>");
    // Both usually wait together while the worker opens the index.
    lesson.search.update({"note1", "Текстовая заметка", note, ""});
    lesson.search.sync({{"other", "Другое", "", ""}});
    EXPECT_TRUE(lesson.found("маятник").empty());
    // Shows that the index was filled, so the empty result above does not come from an index with
    // nothing in it.
    EXPECT_EQ(lesson.found("другое"), std::vector<std::string>{"other"});
}

TEST(LessonSearch, QueriesAreAnsweredInTheOrderAsked) {
    Searching lesson;
    lesson.search.sync({{"a", "Маятник", "", ""}, {"b", "Манометр", "", ""}});
    std::vector<std::string> order;
    // The callback copies typed, because the loop variable is gone by the time the answer is
    // delivered.
    for (const std::string typed : {"ма", "мая", "ман", "маятник"})
        lesson.search.search(typed, {}, [&order, typed](const search::SearchAnswer&) { order.push_back(typed); });
    ASSERT_TRUE(lesson.loop.run_until([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"ма", "мая", "ман", "маятник"}));
}

TEST(LessonSearch, GoingAwayWithWorkPendingEndsCleanly) {
    test::LessonFolder folder;
    test::PostedQueue loop;
    std::vector<SearchedItem> items;
    for (int i = 0; i < 200; ++i) items.push_back({"i" + std::to_string(i), "Пункт " + std::to_string(i), "", ""});
    {
        LessonSearch search(std::filesystem::path(folder.folders.program_directory) / "lesson_search",
                            folder.folders.user_directory, loop.post());
        search.sync(items);
        search.search("пункт", {}, [](const search::SearchAnswer&) {});
    }  // a worker that is not stopped hangs here, one that is stopped badly crashes
}

}  // namespace
}  // namespace kestrova::lesson
