#include "http/request_dispatch.hpp"

#include "http/request_guard.hpp"
#include "http/static_files.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace kestrova::http {
namespace {

bool is_safe_method(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "неизвестная ошибка";
    }
}

asio::awaitable<Reply> error_reply(ServerState& state, const Request& request, const std::string& what) {
    if (state.error) {
        std::exception_ptr failure;
        try {
            co_return reply_from_response(co_await state.error(request, what));
        } catch (...) {
            failure = std::current_exception();
        }
        spdlog::error("Ошибка страницы ошибки для запроса {}", request.target);
        spdlog::error("{}", failure_text(failure));
    }
    co_return text_reply(bhttp::status::internal_server_error, "Внутренняя ошибка сервера");
}

// Runs a hook or route handler; a failure becomes the error page.
asio::awaitable<Reply> handled(ServerState& state, const Handler& handler, const Request& request) {
    std::exception_ptr failure;
    try {
        co_return reply_from_response(co_await handler(request));
    } catch (...) {
        failure = std::current_exception();
    }
    const auto what = failure_text(failure);
    spdlog::error("Ошибка обработки запроса {}", request.target);
    spdlog::error("{}", what);
    co_return co_await error_reply(state, request, what);
}

asio::awaitable<Reply> not_found_reply(ServerState& state, const Request& request) {
    if (state.not_found) co_return co_await handled(state, state.not_found, request);
    co_return text_reply(bhttp::status::not_found, "Не найдено");
}

}  // namespace

std::optional<Reply> refusal_for(const ServerState& state, const Request& request, bool needs_own_origin) {
    const auto host = request.header("Host");
    if (!host || !is_own_host(*host, state.port))
        return text_reply(bhttp::status::misdirected_request, "Запрос к чужому адресу отклонён");
    if (needs_own_origin) {
        const auto origin = request.header("Origin");
        if (!origin || !is_own_origin(*origin, state.port))
            return text_reply(bhttp::status::forbidden, "Запрос с чужой страницы отклонён");
    }
    return std::nullopt;
}

asio::awaitable<Reply> dispatch_request(ServerState& state, const Request& request) {
    if (auto refusal = refusal_for(state, request, !is_safe_method(request.method))) co_return std::move(*refusal);
    const auto match = state.router.find(request.path);
    if (match.handler) co_return co_await handled(state, *match.handler, request);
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
            spdlog::error("Ошибка обработки запроса {}", request.target);
            spdlog::error("{}", what);
            co_return co_await error_reply(state, request, what);
        }
        if (file) co_return std::move(*file);
    }
    co_return co_await not_found_reply(state, request);
}

}  // namespace kestrova::http
