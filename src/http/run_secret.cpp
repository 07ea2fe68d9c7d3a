/*
 * Builds the cookie that carries the run's secret and looks for the secret in a request. Cookie
 * headers are searched first, and the query's token parameter counts only when no cookie matched,
 * so the result also tells the caller how the secret came.
 */
#include "http/run_secret.hpp"

#include "http/header_text.hpp"

#include <boost/url/parse_query.hpp>


namespace kestrova::http {
namespace {

// Takes as long for every wrong guess of the same length.
bool same_secret(std::string_view given, std::string_view secret) {
    if (given.size() != secret.size()) return false;
    // Differences are gathered over the whole length; returning at the first one would let the
    // time taken show how many leading bytes were right.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

bool cookie_carries(std::string_view cookies, std::string_view name, std::string_view secret) {
    while (!cookies.empty()) {
        const auto end = cookies.find(';');
        // For the last pair end is npos, so substr takes all that is left, and the next line
        // empties cookies to end the loop.
        const auto pair = trim_blanks(cookies.substr(0, end));
        cookies = end == std::string_view::npos ? std::string_view() : cookies.substr(end + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos || pair.substr(0, equals) != name) continue;
        // A wrong value under the right name does not end the search; a later pair may still
        // match.
        if (same_secret(pair.substr(equals + 1), secret)) return true;
    }
    return false;
}

bool query_carries(std::string_view query, std::string_view secret) {
    const auto params = boost::urls::parse_query(query);
    // A query that does not parse counts as carrying no secret.
    if (!params) return false;
    for (const auto& param : *params)
        if (param.key == "token" && param.has_value && same_secret(param.value, secret)) return true;
    return false;
}

}  // namespace

std::string secret_cookie_name(std::uint16_t port) { return "kestrova-" + std::to_string(port); }

std::string secret_cookie(std::string_view secret, std::uint16_t port) {
    return secret_cookie_name(port) + "=" + std::string(secret) + "; Path=/; HttpOnly; SameSite=Strict";
}

SecretFound find_secret(const Request& request, std::string_view secret, std::uint16_t port) {
    // Two empty strings compare equal in same_secret, so with an empty secret a bare "token="
    // would pass.
    if (secret.empty()) return SecretFound::none;
    const auto name = secret_cookie_name(port);
    for (const auto& header : request.headers)
        if (same_text_ignoring_case(header.name, "Cookie") && cookie_carries(header.value, name, secret))
            return SecretFound::in_cookie;
    return query_carries(request.query, secret) ? SecretFound::in_query : SecretFound::none;
}

}  // namespace kestrova::http
