#pragma once
// The pages for addresses that no route answers (404) and for requests that fail
// (500). They are toolkit pages in Quasar's default colours, without the product's
// theme.
#include "http/server.hpp"
#include "toolkit/page.hpp"
#include "toolkit/page_server.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kestrova::ui {

// Request path -> what the 404 page says about it.
inline const std::map<std::string, std::string, std::less<>> errors_by_url = {
    {"/help", "Раздел «Помощь» не доступен"},
};

void build_not_found_page(toolkit::Page& page, std::string_view path, std::string_view support);
void build_error_page(toolkit::Page& page, std::string_view support);

boost::asio::awaitable<http::Response> exception_handler_404(toolkit::PageHost& host, const http::Request& request);
boost::asio::awaitable<http::Response> exception_handler_500(toolkit::PageHost& host, const http::Request& request);

// Answers unmatched requests and missing static files with the 404 page, and
// failed requests with the 500 page.
void install_error_pages(http::Server& server, toolkit::PageHost& host);

}  // namespace kestrova::ui
