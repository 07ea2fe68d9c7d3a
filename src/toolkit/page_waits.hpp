#pragma once
// What a page waits on: scripts awaiting the client's answer, and timers. Kept out
// of page.hpp so that Asio's timers stay in the toolkit's own files.
#include "toolkit/page.hpp"
#include "toolkit/signal.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::toolkit {

struct PendingScript {
    explicit PendingScript(boost::asio::io_context& loop) : answered(loop) {}
    Signal answered;
    std::optional<JsResult> result;
};

struct Page::Async {
    std::map<long long, std::shared_ptr<PendingScript>> scripts;
    long long next_request = 1;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> timers;
};

}  // namespace kestrova::toolkit
