/*
 * Callers leave their work in shared members under one mutex, and a single worker thread swaps it
 * all out in one go and runs it unlocked, so a slow index step does not hold up a caller. In each
 * round a waiting sync is applied first, then the updates, then the queries, whose answers go out
 * through the poster.
 */
#include "lesson/lesson_search.hpp"

#include "lesson/lesson_index.hpp"

#include <algorithm>
#include <memory>

namespace kestrova::lesson {

// The thread starts in the initialiser list; worker_ is declared last, so the mutex, the flag and
// the queues exist before work() touches them.
LessonSearch::LessonSearch(std::filesystem::path folder, std::string user_directory, Post post)
    : folder_(std::move(folder)), user_directory_(std::move(user_directory)), post_(std::move(post)),
      worker_([this] { work(); }) {}

LessonSearch::~LessonSearch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void LessonSearch::sync(std::vector<SearchedItem> items) {
    {
        const std::lock_guard lock(mutex_);
        sync_ = std::move(items);
        // The worker applies updates after a sync, so one left here would put an older state back
        // over this snapshot.
        updates_.clear();
    }
    wake_.notify_one();
}

void LessonSearch::update(SearchedItem item) {
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(updates_, [&](const SearchedItem& pending) { return pending.id == item.id; });
        updates_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void LessonSearch::search(std::string typed, search::SearchLimits limits, Answered answered) {
    {
        const std::lock_guard lock(mutex_);
        queries_.push_back({std::move(typed), limits, std::move(answered)});
    }
    wake_.notify_one();
}

void LessonSearch::work() {
    // Opened here: checking the folder reads it whole.
    std::unique_ptr<LessonIndex> index;
    for (;;) {
        std::optional<std::vector<SearchedItem>> sync;
        std::vector<SearchedItem> updates;
        std::deque<Query> queries;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || sync_ || !updates_.empty() || !queries_.empty(); });
            // Tested before the swap: queries still waiting at this point are never answered.
            if (stopping_) return;
            sync.swap(sync_);
            updates.swap(updates_);
            queries.swap(queries_);
        }
        if (!index) index = std::make_unique<LessonIndex>(folder_, user_directory_);
        if (sync) index->sync(*sync);
        for (const SearchedItem& item : updates) index->update(item);
        for (Query& query : queries) {
            // The search runs here on the worker; only the finished answer travels with the posted
            // call.
            post_([answered = std::move(query.answered), answer = index->search(query.typed, query.limits)]() mutable {
                answered(std::move(answer));
            });
        }
    }
}

}  // namespace kestrova::lesson
