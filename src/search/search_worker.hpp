#pragma once
// Queries run on a thread of their own, so the thread that asks never waits on the
// index. The worker opens the index folder it is given, once while it stays the same
// (a Xapian database is read by one thread only). Jobs run in the order given; the
// answers are handed to the callbacks on the worker's thread.
#include "search/search_query.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::search {

class SearchWorker {
public:
    SearchWorker();
    // Waits for the job under way; the ones still waiting are dropped unanswered.
    ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    using Answered = std::function<void(SearchAnswer)>;
    void search(std::filesystem::path index, std::string typed, SearchLimits limits, Answered answered);

    using WordsFound = std::function<void(std::vector<std::string>)>;
    // The words of the page id that the query matched (matched_words).
    void matched_words(std::filesystem::path index, std::string typed, std::string id, WordsFound found);

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace kestrova::search
