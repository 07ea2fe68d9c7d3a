#include "http/request_admission.hpp"

#include "http/request_guard.hpp"
#include "http/run_secret.hpp"

#include <algorithm>

namespace kestrova::http {
namespace {

bool is_safe_method(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

// False when Origin is absent, unlike comes_from_another_site, which takes a missing Origin as no
// sign of a foreign page, since plain navigation sends none.
bool has_own_origin(const ServerState& state, const Request& request) {
    const auto origin = request.header("Origin");
    return origin && is_own_origin(*origin, state.port);
}

// A request that another site's page made: the browser says so, or its Origin does.
bool comes_from_another_site(const ServerState& state, const Request& request) {
    if (const auto site = request.header("Sec-Fetch-Site"); site && *site == "cross-site") return true;
    const auto origin = request.header("Origin");
    return origin && !is_own_origin(*origin, state.port);
}

bool page_asked_by_user_or_own_origin(const Request& request) {
    return asked_by_user_or_own_origin(request.header("Sec-Fetch-Site"));
}

// Only a window navigates to the main page: a fetch, picture or frame asking for it
// would cost a page build each and crowd out the window's own load.
bool window_asks(const Request& request) {
    return page_asked_by_user_or_own_origin(request) && loads_a_window(request.header("Sec-Fetch-Dest"));
}

Reply foreign_page_refusal() { return text_reply(bhttp::status::forbidden, "Запрос с чужой страницы отклонён"); }
Reply no_secret_refusal() { return text_reply(bhttp::status::forbidden, "Доступ только для окна программы"); }

Reply method_refusal(const std::vector<std::string>& methods) {
    auto reply = text_reply(bhttp::status::method_not_allowed, "Метод не поддерживается");
    std::string allow;
    // {"GET", "HEAD"} becomes "GET, HEAD"; a 405 answer has to carry this list.
    for (const auto& method : methods) allow += (allow.empty() ? "" : ", ") + method;
    reply.head.set(bhttp::field::allow, allow);
    return reply;
}

}  // namespace

// Two Host fields leave it unclear which one counts, hence 400; a missing or foreign one gets 421.
// A foreign name that resolves to loopback reaches this socket but still shows in Host.
std::optional<Reply> host_refusal(const ServerState& state, const bhttp::request_header<>& head) {
    const auto hosts = head.count(bhttp::field::host);
    if (hosts > 1) return text_reply(bhttp::status::bad_request, "Неверный запрос");
    if (hosts == 0 || !is_own_host(head[bhttp::field::host], state.port))
        return text_reply(bhttp::status::misdirected_request, "Запрос к чужому адресу отклонён");
    return std::nullopt;
}

Admission admit_request(const ServerState& state, const Request& request, const RouteMatch& match,
                        std::optional<std::uint64_t> content_length) {
    Admission admission;
    const auto found = find_secret(request, state.options.secret, state.port);
    admission.carries_secret = found != SecretFound::none;
    admission.gets_error_pages = admission.carries_secret && page_asked_by_user_or_own_origin(request);
    if (match.options) {
        const auto& methods = match.options->methods;
        if (std::find(methods.begin(), methods.end(), request.method) == methods.end()) {
            admission.refusal = method_refusal(methods);
            return admission;
        }
    }
    if (!is_safe_method(request.method) && !has_own_origin(state, request)) {
        admission.refusal = foreign_page_refusal();
        return admission;
    }
    const Access access = match.options ? match.options->access : Access::open;
    if (access != Access::open) {
        if (comes_from_another_site(state, request) ||
            (access == Access::own_window && !window_asks(request))) {
            admission.refusal = foreign_page_refusal();
            return admission;
        }
        if (!admission.carries_secret) {
            admission.refusal = no_secret_refusal();
            return admission;
        }
    }
    // Whatever page the token opens (a 404 page too), its socket needs the cookie.
    admission.hands_over_secret = found == SecretFound::in_query;
    // A body read whole is held in memory, so the server's limit bounds it; one read
    // as it arrives is bounded by its route alone.
    if (match.options)
        admission.body_limit = match.streaming ? match.options->body_limit
                                               : std::min(match.options->body_limit, state.options.body_limit);
    if (content_length && *content_length > admission.body_limit)
        admission.refusal = text_reply(bhttp::status::payload_too_large, "Запрос слишком велик");
    return admission;
}

std::optional<Reply> upgrade_refusal(const ServerState& state, const Request& request, const WebSocketRoute& route) {
    if (!has_own_origin(state, request)) return foreign_page_refusal();
    if (route.access != Access::open && find_secret(request, state.options.secret, state.port) == SecretFound::none)
        return no_secret_refusal();
    return std::nullopt;
}

}  // namespace kestrova::http
