#pragma once
// The secret of one run. The window opens the main page with it in the address
// (?token=…); the answer sets it as an HttpOnly, SameSite=Strict cookie, which the
// browser then sends with every request of the program's own pages and never with
// a request that another site or another program makes.
#include "http/server.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::http {

// The cookie is named for the port: cookies are not kept apart by port, and two
// runs on one machine must not overwrite each other's.
std::string secret_cookie_name(std::uint16_t port);
// The Set-Cookie value that hands the secret to the browser.
std::string secret_cookie(std::string_view secret, std::uint16_t port);

enum class SecretFound { none, in_cookie, in_query };
SecretFound find_secret(const Request& request, std::string_view secret, std::uint16_t port);

}  // namespace kestrova::http
