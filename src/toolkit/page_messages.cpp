// What a page sends its client besides element updates: scripts, toasts, downloads,
// navigation and method calls, queued after the pending updates in order.
#include "toolkit/page.hpp"
#include "http/server.hpp"
#include "models/random_token.hpp"
#include "toolkit/page_waits.hpp"
#include "toolkit/protocol.hpp"

#include <memory>
#include <string>
#include <utility>

namespace kestrova::toolkit {

// Carries no request number, unlike eval_js, so no result is waited for.
void Page::run_js(std::string code) { post_message(protocol::js(std::move(code), std::nullopt)); }

boost::asio::awaitable<JsResult> Page::eval_js(std::string code, std::chrono::milliseconds limit) {
    // Keeps the page alive while the coroutine is suspended, since async_ is used again after the
    // wait.
    auto keep = shared_from_this();
    if (link_ == PageLink::closed) co_return models::Failure{"страница закрыта"};
    const auto request = async_->next_request++;
    auto pending = std::make_shared<PendingScript>(loop_);
    // Entered before the message goes out, so the request is already on record when an answer can
    // come.
    async_->scripts.emplace(request, pending);
    post_message(protocol::js(std::move(code), request));
    co_await pending->answered.wait(limit);
    // Removed after an answer and after a timeout alike; the local pointer still holds the result
    // for the check below.
    async_->scripts.erase(request);
    if (pending->result) co_return *pending->result;
    co_return models::Failure{"страница не ответила за " + std::to_string(limit.count()) + " мс"};
}

void Page::notify(std::string text, std::string type, bool multi_line) {
    post_message(protocol::notify(std::move(text), std::move(type), multi_line));
}

void Page::notify(std::string text, std::string type, const ToastAction& action, std::chrono::milliseconds shown_for) {
    post_message(protocol::notify_with_action(std::move(text), std::move(type), shown_for.count(), action.label,
                                              action.element.id(), action.event, action.argument));
}

void Page::download(std::filesystem::path file, std::string filename) {
    if (link_ == PageLink::closed) return;
    auto token = models::random_token();
    const auto url = "/_download/" + id_ + "/" + token;
    // The URL above had to be built first, because the token is moved from here. The filename is
    // copied, as the message still needs it.
    downloads_.emplace(std::move(token), Download{std::move(file), filename});
    post_message(protocol::download(url, std::move(filename)));
}

std::optional<Download> Page::take_download(std::string_view token) {
    const auto found = downloads_.find(token);
    if (found == downloads_.end()) return std::nullopt;
    // Taken out and erased, so a token works once: a second request with it gets nullopt.
    auto download = std::move(found->second);
    downloads_.erase(found);
    return download;
}

void Page::navigate(std::string url) { post_message(protocol::navigate(std::move(url))); }

void Page::call_method(Element& element, std::string method, Json args) {
    post_message(protocol::call(element.id(), std::move(method), std::move(args)));
}

void Page::post_message(Json message) {
    // Pending element updates go first, so a script or method call reaches the client after the
    // changes made before it.
    flush_updates();
    enqueue(message);
}

void Page::enqueue(const Json& message) {
    if (link_ == PageLink::closed) return;
    // Turned into text now even if it will only be queued: to_text puts in the props' JSON as it
    // stands at this moment and resets the count of marks, so later changes to a prop do not alter
    // a queued message.
    auto text = to_text(message);
    if (socket_) socket_->send(std::move(text));
    else queue_.push_back(std::move(text));
}

}  // namespace kestrova::toolkit
