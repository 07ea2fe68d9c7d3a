#include "search/search_worker.hpp"

#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova::search {
namespace {

// What the worker hands back, waited for by the test's thread.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> got;  // "first id" of each answer, or the words joined
    std::vector<std::thread::id> threads;

    void add(std::string text) {
        std::lock_guard lock(mutex);
        got.push_back(std::move(text));
        threads.push_back(std::this_thread::get_id());
        arrived.notify_all();
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return got.size() >= count; });
    }
};

std::string first_id(const SearchAnswer& answer) { return answer.hits.empty() ? "-" : answer.hits.front().id; }

TEST(SearchWorker, AnswersInTheOrderAskedOnAThreadOfItsOwn) {
    const test::IndexedProduct product;
    Answers answers;
    SearchWorker worker;
    const auto ask = [&](std::string typed) {
        worker.search(product.index(), std::move(typed), {}, [&](SearchAnswer answer) { answers.add(first_id(answer)); });
    };
    ask("скорости");
    ask("равнодействующая");
    ask("фюзис");
    worker.matched_words(product.index(), "лёд", "ice", [&](std::vector<std::string> words) {
        answers.add(words.empty() ? "-" : words.front());
    });
    ASSERT_TRUE(answers.wait_for(4));
    EXPECT_EQ(answers.got, (std::vector<std::string>{"speed", "force", "bodies", "лед"}));
    for (const auto& thread : answers.threads) EXPECT_NE(thread, std::this_thread::get_id());
}

// The index it was given last is the one searched, and one it cannot open finds nothing.
TEST(SearchWorker, ReadsTheFolderItIsGivenAndNothingFromOneItCannotOpen) {
    const test::IndexedProduct physics;
    const test::IndexedProduct other({{"pendulum", "Маятник", "<p>Маятник качается.</p>"}});
    Answers answers;
    SearchWorker worker;
    const auto ask = [&](const std::filesystem::path& index, std::string typed) {
        worker.search(index, std::move(typed), {}, [&](SearchAnswer answer) { answers.add(first_id(answer)); });
    };
    ask(physics.index(), "маятник");
    ask(other.index(), "маятник");
    ask(physics.index(), "скорость");
    ask(physics.index().parent_path() / "missing", "скорость");
    ASSERT_TRUE(answers.wait_for(4));
    EXPECT_EQ(answers.got, (std::vector<std::string>{"-", "pendulum", "speed", "-"}));
}

// Going away while jobs wait: the one under way ends, the rest are dropped, no hang.
TEST(SearchWorker, GoesAwayWithJobsStillWaiting) {
    const test::IndexedProduct product;
    Answers answers;
    {
        SearchWorker worker;
        for (int i = 0; i < 200; ++i)
            worker.search(product.index(), "скорость", {}, [&](SearchAnswer answer) { answers.add(first_id(answer)); });
    }
    std::lock_guard lock(answers.mutex);
    EXPECT_LT(answers.got.size(), 200u);
}

}  // namespace
}  // namespace kestrova::search
