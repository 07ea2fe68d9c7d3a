#pragma once
// The index search uses: the product's own when it is whole and of this catalogue,
// else one in the user's folder, built on a worker thread below normal priority when
// it is missing, stale or damaged. The worker hands everything back through post, so
// the members change only on the thread that runs the posted closures (the loop).
#include "search/catalogue_pages.hpp"

#include <xapian.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kestrova::search {

// The hint from the start until the first progress.
inline constexpr std::string_view getting_ready_hint = "Поиск готовится…";

class BackgroundIndex {
public:
    using Post = std::function<void(std::function<void()>)>;

    explicit BackgroundIndex(Post post);
    // Stops a build under way (its pages done so far are dropped) and waits for the worker.
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    // product_index: the maker's index; user_index: where one is built if need be.
    void start(std::filesystem::path product_index, std::filesystem::path user_index, CataloguePages pages);

    // On the posting thread: the index once it can be used, and the search field's
    // hint until the worker has told how it went (while it checks an index, builds
    // one), empty from then on, with or without an index.
    [[nodiscard]] const Xapian::Database* database() const;
    [[nodiscard]] const std::string& hint() const;
    // The folder of that index, for a thread that opens it for itself; empty before.
    [[nodiscard]] const std::filesystem::path& folder() const;
    // Called on the posting thread after database() or hint() changed.
    void on_change(std::function<void()> changed);

private:
    struct Shared {
        std::atomic<bool> stopping = false;  // set by the destructor, read by the worker
        std::optional<Xapian::Database> database;
        std::filesystem::path folder;
        std::string hint{getting_ready_hint};
        std::function<void()> changed;
    };
    Post post_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace kestrova::search
