/*
 * Runs index queries one after another on a single pool thread. Each public call moves its
 * arguments into a posted job, which gets the database from Thread::open and hands the result to
 * the callback. The open database is kept between jobs, and needs no lock because only that thread
 * uses it.
 */
#include "search/search_worker.hpp"

#include "search/matched_words.hpp"
#include "search/search_index.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/spdlog.h>

#include <optional>

namespace kestrova::search {

struct SearchWorker::Thread {
    // Touched only by the pool's one thread.
    std::filesystem::path opened_folder;
    std::optional<Xapian::Database> database;
    // Declared last, so it is destroyed first, while the database its jobs use still exists.
    boost::asio::thread_pool pool{1};

    // The folder's database, opened anew when the folder changed or a read failed.
    const Xapian::Database* open(const std::filesystem::path& folder) {
        if (database && opened_folder == folder) return &*database;
        // Emptied before opening, so after a failure the next job tries again instead of finding
        // the former folder's database.
        database.reset();
        try {
            database.emplace(folder.string(), Xapian::DB_BACKEND_GLASS);
            opened_folder = folder;
        } catch (const Xapian::Error& error) {
            spdlog::warn("Поисковый индекс не открыт: {}", error.get_description());
            return nullptr;
        }
        return &*database;
    }
};

SearchWorker::SearchWorker() : thread_(std::make_unique<Thread>()) {}

SearchWorker::~SearchWorker() {
    // The order matters: stop discards queued jobs, then join waits for the running one. Jobs hold
    // a plain pointer to Thread, so none may outlive this destructor.
    thread_->pool.stop();
    thread_->pool.join();
}

void SearchWorker::search(std::filesystem::path index, std::string typed, SearchLimits limits, Answered answered) {
    boost::asio::post(thread_->pool, [thread = thread_.get(), index = std::move(index), typed = std::move(typed), limits,
                                      answered = std::move(answered)] {
        const Xapian::Database* database = thread->open(index);
        // An index that did not open still gets its callback, with an empty answer. The search::
        // qualifier reaches the free function, which the member's name hides.
        answered(database ? search::search(*database, typed, limits) : SearchAnswer{});
    });
}

void SearchWorker::matched_words(std::filesystem::path index, std::string typed, std::string id, WordsFound found) {
    boost::asio::post(thread_->pool, [thread = thread_.get(), index = std::move(index), typed = std::move(typed),
                                      id = std::move(id), found = std::move(found)] {
        const Xapian::Database* database = thread->open(index);
        found(database ? search::matched_words(*database, typed, id) : std::vector<std::string>{});
    });
}

}  // namespace kestrova::search
