#pragma once
// The update check of the main page's builds, shared by all of them: one runs at a
// time for the whole program, and its answer is kept a while. A build while one runs
// gets that one's answer; a build soon after an answer gets it again. However many
// pages are built, the probe and the version request (each a process of its own)
// never run side by side, and never queue up.
#include "models/expected.hpp"

#include <nlohmann/json.hpp>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::update {

struct CheckAnswer {
    bool online = false;
    // The service's version; asked for only when online.
    models::Expected<nlohmann::json> version = models::Failure{"нет связи с сервисом обновлений"};
};

// How long an answer is given again. One without a version (offline, or the service
// failed) is kept a shorter time: the network may come back soon.
struct CheckReuse {
    std::chrono::steady_clock::duration answered = std::chrono::minutes(5);
    std::chrono::steady_clock::duration failed = std::chrono::minutes(1);
};

class SharedCheck {
public:
    // Runs one check for the product uid; on the loop.
    using Run = std::function<boost::asio::awaitable<CheckAnswer>(std::string uid)>;
    SharedCheck(Run run, CheckReuse reuse);
    ~SharedCheck();
    SharedCheck(const SharedCheck&) = delete;
    SharedCheck& operator=(const SharedCheck&) = delete;

    // The answer for uid: a kept one, the running check's, or a new check's.
    boost::asio::awaitable<CheckAnswer> answer(std::string uid);

private:
    struct Running;
    struct Kept {
        std::string uid;
        CheckAnswer answer;
        std::chrono::steady_clock::time_point until;
    };
    boost::asio::awaitable<void> run_check(std::shared_ptr<Running> running);

    Run run_;
    CheckReuse reuse_;
    std::shared_ptr<Running> running_;
    std::optional<Kept> kept_;
};

}  // namespace kestrova::update
