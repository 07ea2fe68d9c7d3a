#include "update/update_client.hpp"

#include "update/installer_start.hpp"
#include "update/request_process.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrova::update {

namespace asio = boost::asio;

struct UpdateClient::Threads {
    struct Running {
        std::thread thread;
        // Shared by the entry and its thread, because an atomic cannot be moved while entries do
        // move when the vector grows or shrinks.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::atomic<bool> cancel{false};      // the program is ending
    std::atomic<bool> cancel_run{false};  // the same, or the user stopped the run
    std::mutex mutex;
    std::vector<Running> running;

    void launch(std::function<void()> job) {
        std::lock_guard lock(mutex);
        // Finished threads are joined at each launch, so the list does not grow with every
        // request. The join must happen before the entry goes: destroying or overwriting a
        // joinable std::thread ends the program. It is brief even under the lock, since done is
        // set only after the job has returned.
        std::erase_if(running, [](Running& r) {
            if (!r.done->load()) return false;
            r.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        running.push_back({std::thread([job = std::move(job), done] {
                               job();
                               done->store(true);
                           }),
                           done});
    }

    // A job may launch another while these are joined (the installer's reaper): the
    // joining goes on until none is left, and never under the lock.
    ~Threads() {
        cancel.store(true);
        cancel_run.store(true);
        for (;;) {
            std::vector<Running> joining;
            {
                std::lock_guard lock(mutex);
                joining.swap(running);
            }
            if (joining.empty()) return;
            for (auto& r : joining) r.thread.join();
        }
    }
};

UpdateClient::UpdateClient(ServiceSettings settings, std::string request_program, ServiceLoader service,
                           CheckReuse reuse)
    : settings_(std::move(settings)), request_program_(std::move(request_program)), service_(std::move(service)),
      threads_(std::make_unique<Threads>()),
      page_check_([this](std::string uid) { return run_page_check(std::move(uid)); }, reuse) {}

// Defined here because unique_ptr needs the complete Threads type to delete it, and the header
// only declares it.
UpdateClient::~UpdateClient() = default;

// Not a coroutine itself: the job goes to a thread as soon as the caller awaits, and
// its result is posted to the caller's executor, which resumes the caller there.
template <class T>
asio::awaitable<T> UpdateClient::off_loop(std::function<T()> job) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
        [threads = threads_.get()](auto handler, std::function<T()> work) {
            auto executor = asio::get_associated_executor(handler);
            // The handler can only be moved, while the std::function that launch takes needs a
            // copyable callable; the shared pointer makes the lambda copyable.
            auto resume = std::make_shared<decltype(handler)>(std::move(handler));
            // The work guard keeps the loop from running out of work and returning while the job
            // still runs, before its result has been posted.
            threads->launch([work = std::move(work), resume, guard = asio::make_work_guard(executor)]() mutable {
                // Nothing on this thread catches an exception, and one that got out would end the
                // program, so a job has to express its failures as a T.
                T result = work();
                asio::post(guard.get_executor(),
                           [resume, result = std::move(result)]() mutable { std::move (*resume)(std::move(result)); });
            });
        },
        asio::use_awaitable, std::move(job));
}

// The jobs are named before they are awaited: GCC 12 can destroy a temporary of a
// co_await expression twice.
asio::awaitable<bool> UpdateClient::check_internet_connection() {
    std::function<bool()> job = [settings = settings_, program = request_program_, cancel = &threads_->cancel] {
        const auto answer = run_request_process(program, probe_request, settings, {}, cancel);
        if (!answer.ok()) {
            // A check stopped because the program is ending is no failure to report.
            if (!cancel->load()) spdlog::error("Связь с сервисом обновлений не проверена: {}", answer.reason());
            return false;
        }
        // Only the JSON value true counts as online. The type is tested first because get<bool>()
        // throws on any other type.
        return answer->is_boolean() && answer->get<bool>();
    };
    co_return co_await off_loop<bool>(std::move(job));
}

asio::awaitable<models::Expected<nlohmann::json>> UpdateClient::get_version(std::string uid) {
    using Result = models::Expected<nlohmann::json>;
    std::function<Result()> job = [settings = settings_, program = request_program_, uid = std::move(uid),
                                   cancel = &threads_->cancel]() {
        auto answer = run_request_process(program, version_request, settings, uid, cancel);
        // A cancelled request still returns its failure to the caller; only the warnings are left
        // out.
        if (!answer.ok() && !cancel->load()) {
            spdlog::warn("Версия продукта у сервиса обновлений не получена");
            spdlog::warn("{}", answer.reason());
        }
        return answer;
    };
    co_return co_await off_loop<Result>(std::move(job));
}

asio::awaitable<CheckAnswer> UpdateClient::check_for_update(std::string uid) {
    co_return co_await page_check_.answer(std::move(uid));
}

asio::awaitable<CheckAnswer> UpdateClient::run_page_check(std::string uid) {
    CheckAnswer answer;
    answer.online = co_await check_internet_connection();
    if (answer.online) answer.version = co_await get_version(std::move(uid));
    co_return answer;
}

asio::awaitable<models::Status> UpdateClient::start_update(std::string uid, std::string home_dir,
                                                           ProgressReport progress,
                                                           std::vector<std::string> installer_arguments) {
    if (update_running_) {
        spdlog::warn("Обновление уже загружается, второе не начато");
        co_return models::Failure{"обновление уже загружается"};
    }
    update_running_ = true;
    threads_->cancel_run.store(false);
    struct Ended {
        bool& running;
        ~Ended() { running = false; }
    } ended{update_running_};
    std::function<models::Status()> job = [settings = settings_, uid = std::move(uid), home_dir = std::move(home_dir),
                                           progress = std::move(progress), arguments = std::move(installer_arguments),
                                           service = service_, threads = threads_.get()]() {
        models::Status result;
        try {
            const ServiceFunctions* functions = service();
            if (functions == nullptr) throw std::runtime_error("модуль обновлений не загружен");
            auto started =
                functions->start_update(settings, uid, home_dir, progress, &threads->cancel_run, std::cout, arguments);
            if (started) {
                threads->launch([child = *started, cancel = &threads->cancel] { reap_installer(child, cancel); });
            } else {
                result = models::Failure{started.reason()};
            }
        } catch (const std::exception& e) {
            result = models::Failure{e.what()};
        }
        if (!result && threads->cancel_run.load() && !threads->cancel.load()) {
            spdlog::info("Загрузка обновления отменена");
        } else if (!result) {
            spdlog::error("Ошибка обновления");
            spdlog::error("{}", result.reason());
        }
        return result;
    };
    co_return co_await off_loop<models::Status>(std::move(job));
}

void UpdateClient::cancel_update() {
    if (update_running_) threads_->cancel_run.store(true);
}

}  // namespace kestrova::update
