/*
 * Gets a usable search index on a worker thread and passes it to the posting thread. start() tries
 * the product's index, then the user's, and builds the second only when neither is ready. Results
 * and progress travel as closures given to post, and only those closures write the shared
 * database, folder and hint. They own the shared state jointly with this object, so a closure that
 * runs after the destructor still finds it alive.
 */
#include "search/background_index.hpp"

#include <spdlog/spdlog.h>

#include <sys/resource.h>
#include <unistd.h>

namespace kestrova::search {
namespace {

// The thread alone yields to the loop and the window.
void lower_own_priority() {
    // Linux keeps the nice value per thread, so the thread id limits the change to this worker. A
    // failure costs only the lower priority; the work goes on.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) != 0)
        spdlog::warn("Приоритет построения поискового индекса не понижен");
}

struct UsableIndex {
    Xapian::Database database;
    std::filesystem::path folder;
};

std::optional<UsableIndex> usable(const std::filesystem::path& folder, const std::string& version) {
    OpenedIndex opened = open_index(folder, version);
    // Only ready yields a database. Damaged is logged, and other states return nothing quietly, so
    // the caller moves on to its next choice.
    if (opened.state == IndexState::ready) return UsableIndex{std::move(*opened.database), folder};
    if (opened.state == IndexState::damaged) spdlog::warn("Поисковый индекс повреждён: {}", folder.string());
    return std::nullopt;
}

}  // namespace

BackgroundIndex::BackgroundIndex(Post post) : post_(std::move(post)), shared_(std::make_shared<Shared>()) {}

BackgroundIndex::~BackgroundIndex() {
    // The flag must be set before join(), or the destructor would wait for the whole build.
    // Without a start() there is no thread to join.
    shared_->stopping = true;
    if (worker_.joinable()) worker_.join();
}

void BackgroundIndex::start(std::filesystem::path product_index, std::filesystem::path user_index, CataloguePages pages) {
    // The worker captures copies of post_ and shared_, not this. Call start() once: assigning over
    // a joinable std::thread ends the process.
    worker_ = std::thread([post = post_, shared = shared_, product_index = std::move(product_index),
                           user_index = std::move(user_index), pages = std::move(pages)]() mutable {
        lower_own_priority();
        const auto hand_over = [&](std::optional<UsableIndex> index, std::string hint) {
            post([shared, index = std::move(index), hint = std::move(hint)]() mutable {
                // Progress reports carry no index and so change only the hint.
                if (index) {
                    shared->database = std::move(index->database);
                    shared->folder = std::move(index->folder);
                }
                shared->hint = std::move(hint);
                if (shared->changed) shared->changed();
            });
        };
        try {
            auto database = usable(product_index, pages.version);
            if (!database) database = usable(user_index, pages.version);
            if (!database) {
                spdlog::info("Строится поисковый индекс: страниц {}", pages.pages.size());
                hand_over(std::nullopt, std::string(getting_ready_hint));
                const auto summary = write_index(user_index, pages.pages, pages.version, [&](std::size_t done, std::size_t total) {
                    if (shared->stopping) return false;
                    // Reports every 50 pages and at the end: 50 of 120 gives 5000 / 120, shown as
                    // 41%.
                    if (done % 50 == 0 || done == total)
                        hand_over(std::nullopt, "Поиск готовится: " + std::to_string(done * 100 / total) + "%");
                    return true;
                });
                if (shared->stopping) return;
                // The new index is opened through the same version check as a ready-made one.
                if (summary.written) database = usable(user_index, pages.version);
                if (!database) spdlog::error("Поисковый индекс не построен");
            }
            hand_over(std::move(database), "");
        } catch (const std::exception& error) {
            spdlog::error("Ошибка при подготовке поиска");
            spdlog::error("{}", error.what());
            // An exception leaving the thread would end the process. The empty hint stops the
            // field from promising an index that will not come.
            hand_over(std::nullopt, "");
        }
    });
}

const Xapian::Database* BackgroundIndex::database() const {
    return shared_->database ? &*shared_->database : nullptr;
}

const std::filesystem::path& BackgroundIndex::folder() const { return shared_->folder; }

const std::string& BackgroundIndex::hint() const { return shared_->hint; }

void BackgroundIndex::on_change(std::function<void()> changed) { shared_->changed = std::move(changed); }

}  // namespace kestrova::search
