/*
 * Serves one fixed file under the icon address, looking for it anew at each request, so a file
 * that appears or vanishes during the run is noticed.
 */
#include "app/icon_route.hpp"

#include <filesystem>
#include <system_error>

namespace kestrova::app {

void register_icon_route(http::Server& server, std::string icon_path) {
    server.route("/favicon.ico",
                 [icon = std::filesystem::path(std::move(icon_path))](
                     const http::Request&) -> boost::asio::awaitable<http::Response> {
                     http::Response response;
                     std::error_code ec;
                     // With the error code, a failed lookup becomes a 404 instead of an exception.
                     if (std::filesystem::is_regular_file(icon, ec)) {
                         response.file = icon;
                         // The browser may keep a copy but must revalidate it before reuse.
                         response.set_header("Cache-Control", "no-cache");
                     } else {
                         response.status = 404;
                     }
                     co_return response;
                 });
}

}  // namespace kestrova::app
