#pragma once
// The lesson's search off the event loop: a worker thread owns the lesson's index,
// takes the changes the loop hands it and answers queries through the poster, in the
// order they were asked. Each query sees every change handed over before it.
#include "lesson/searched_items.hpp"
#include "search/search_query.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::lesson {

class LessonSearch {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Answered = std::function<void(search::SearchAnswer)>;

    // The index lives in folder; notes are read only inside user_directory.
    LessonSearch(std::filesystem::path folder, std::string user_directory, Post post);
    // Work not yet begun is dropped; the worker ends its step and is joined.
    ~LessonSearch();
    LessonSearch(const LessonSearch&) = delete;
    LessonSearch& operator=(const LessonSearch&) = delete;

    // The whole lesson as it is now; it stands in for every change handed over before.
    void sync(std::vector<SearchedItem> items);
    // One item changed, its note saved; an earlier change of it not yet made is dropped.
    void update(SearchedItem item);
    // Answered on the poster's thread.
    void search(std::string typed, search::SearchLimits limits, Answered answered);

private:
    struct Query {
        std::string typed;
        search::SearchLimits limits;
        Answered answered;
    };
    void work();

    std::filesystem::path folder_;
    std::string user_directory_;
    Post post_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::vector<SearchedItem>> sync_;
    std::vector<SearchedItem> updates_;
    std::deque<Query> queries_;
    std::thread worker_;
};

}  // namespace kestrova::lesson
