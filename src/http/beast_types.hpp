#pragma once
// Internal to src/http: the Beast and Asio names the implementation files share.
// Never include this from a header outside src/http.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrova::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using BeastRequest = bhttp::request<bhttp::string_body>;
using BeastUpgrade = bhttp::request<bhttp::empty_body>;

}  // namespace kestrova::http
