/*
 * Turns a matched route into a reply: the handler's answer, a static file, or a not-found reply
 * when neither gives one. What a handler, hook or file lookup throws is logged and goes to
 * error_reply, which tries the error hook and falls back to a fixed text with status 500. Both
 * hooks run only when gets_error_pages is true, so the caller must have decided that beforehand.
 */
#include "http/request_dispatch.hpp"

#include "http/static_files.hpp"
#include "models/address_for_log.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace kestrova::http {
namespace {

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "неизвестная ошибка";
    }
}

asio::awaitable<Reply> error_reply(ServerState& state, const Request& request, const std::string& what,
                                   bool gets_error_pages) {
    if (state.error && gets_error_pages) {
        std::exception_ptr failure;
        try {
            // The hook gets one try: if it throws, the plain text below answers, so a broken error
            // page cannot call itself again.
            co_return reply_from_response(co_await state.error(request, what));
        } catch (...) {
            failure = std::current_exception();
        }
        spdlog::error("Ошибка страницы ошибки для запроса {}", models::address_for_log(request.target));
        spdlog::error("{}", failure_text(failure));
    }
    co_return text_reply(bhttp::status::internal_server_error, "Внутренняя ошибка сервера");
}

// Runs a hook or route handler; a failure becomes the error page.
template <class Run>
asio::awaitable<Reply> handled(ServerState& state, const Run& run, const Request& request, bool gets_error_pages) {
    // C++ allows no co_await inside a catch block, so the exception is kept here and the error
    // page is awaited after the block.
    std::exception_ptr failure;
    try {
        co_return reply_from_response(co_await run());
    } catch (...) {
        failure = std::current_exception();
    }
    const auto what = failure_text(failure);
    spdlog::error("Ошибка обработки запроса {}", models::address_for_log(request.target));
    spdlog::error("{}", what);
    co_return co_await error_reply(state, request, what, gets_error_pages);
}

asio::awaitable<Reply> not_found_reply(ServerState& state, const Request& request, bool gets_error_pages) {
    // A not-found hook that throws ends in error_reply like a route handler, so the client then
    // gets an error reply instead of a 404.
    if (state.not_found && gets_error_pages)
        co_return co_await handled(state, [&] { return state.not_found(request); }, request, true);
    co_return text_reply(bhttp::status::not_found, "Не найдено");
}

}  // namespace

asio::awaitable<Reply> dispatch_request(ServerState& state, const Request& request, const RouteMatch& match,
                                        bool gets_error_pages) {
    // match.streaming is not looked at here: a match with only a streaming handler must go to
    // dispatch_streamed_request, or it would end as not found.
    if (match.handler)
        co_return co_await handled(
            state, [&] { return (*match.handler)(request); }, request, gets_error_pages);
    if (match.folder) {
        std::optional<Reply> file;
        std::exception_ptr failure;
        try {
            file = static_file_reply(*match.folder, request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const auto what = failure_text(failure);
            spdlog::error("Ошибка обработки запроса {}", models::address_for_log(request.target));
            spdlog::error("{}", what);
            co_return co_await error_reply(state, request, what, gets_error_pages);
        }
        // An empty result is no failure: it falls through to the not-found reply, as an unmatched
        // path does.
        if (file) co_return std::move(*file);
    }
    co_return co_await not_found_reply(state, request, gets_error_pages);
}

asio::awaitable<Reply> dispatch_streamed_request(ServerState& state, const Request& request,
                                                 const StreamingHandler& handler, BodyReader& body,
                                                 bool gets_error_pages) {
    // handled keeps only a reference to the lambda, which lives until this co_await finishes;
    // request and body must live as long.
    co_return co_await handled(
        state, [&] { return handler(request, body); }, request, gets_error_pages);
}

}  // namespace kestrova::http
