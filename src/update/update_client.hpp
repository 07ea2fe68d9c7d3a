#pragma once
// The update client as the event loop sees it: every request runs on a thread of its
// own and its result comes back to the loop, so a handler co_awaits it and the loop
// keeps serving pages meanwhile. The probe and the version run in a request process
// (request_process.hpp) started from `request_program`; the run runs in this one,
// with the service's functions that `service` gives (service_module.hpp) at its start.
// Destroy it before the loop it is used on: it stops the requests still running and
// waits for their threads.
#include "models/expected.hpp"
#include "update/download_progress.hpp"
#include "update/service_module.hpp"
#include "update/service_settings.hpp"
#include "update/shared_check.hpp"

#include <nlohmann/json.hpp>

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::update {

class UpdateClient {
public:
    // Null when the service's code cannot be had; the run then fails.
    using ServiceLoader = std::function<const ServiceFunctions*()>;
    UpdateClient(ServiceSettings settings, std::string request_program, ServiceLoader service, CheckReuse reuse = {});
    ~UpdateClient();
    UpdateClient(const UpdateClient&) = delete;
    UpdateClient& operator=(const UpdateClient&) = delete;

    [[nodiscard]] const ServiceSettings& settings() const { return settings_; }

    boost::asio::awaitable<bool> check_internet_connection();
    // The service's version, or the failure's text (also logged at WARNING).
    boost::asio::awaitable<models::Expected<nlohmann::json>> get_version(std::string uid);
    // The check of a page build: the probe, then, when online, the version. Shared by
    // every build of the program (shared_check.hpp): one at a time, kept a while.
    boost::asio::awaitable<CheckAnswer> check_for_update(std::string uid);
    // The whole run; a failure is logged at ERROR with its reason. progress is called
    // on the run's own thread: hand its reports to the loop. The installer started
    // gets the arguments, and is reaped when it ends. One run at a time: another
    // asked for meanwhile fails at once.
    boost::asio::awaitable<models::Status> start_update(std::string uid, std::string home_dir, ProgressReport progress,
                                                        std::vector<std::string> installer_arguments = {});
    // Stops the run under way: its download ends, the update folder goes, and the run
    // fails without being logged as an error. Nothing when no run is under way.
    void cancel_update();
    // A run is under way (on the loop's side: from the call until its result).
    [[nodiscard]] bool update_running() const { return update_running_; }

private:
    struct Threads;
    template <class T>
    boost::asio::awaitable<T> off_loop(std::function<T()> job);
    boost::asio::awaitable<CheckAnswer> run_page_check(std::string uid);

    ServiceSettings settings_;
    std::string request_program_;
    ServiceLoader service_;
    std::unique_ptr<Threads> threads_;
    SharedCheck page_check_;
    bool update_running_ = false;
};

}  // namespace kestrova::update
