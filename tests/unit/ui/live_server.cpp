/*
 * Runs a real server with a page host on a thread of its own and gives tests blocking clients for
 * it, one for single HTTP requests and one for a websocket. The constructor only builds, so a test
 * can prepare pages before start() sets the loop running; the destructor takes things down on the
 * loop's thread before joining it. Each client has its own io_context and sends the cookie made
 * from the secret the server was given.
 */
#include "live_server.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <stdexcept>

namespace kestrova::ui::toolkit::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// The server comes first because the page host holds on to it.
LiveServer::LiveServer(PageTimeouts timeouts) {
    http::ServerOptions options;
    options.secret = live_secret;
    server_ = std::make_unique<http::Server>(loop_, options);
    host_ = std::make_unique<PageHost>(loop_, *server_,
                                       ToolkitOptions{KESTROVA_BINARY_DIR "/stage/_internal/web", timeouts});
}

void LiveServer::start() {
    server_->start();
    thread_ = std::thread([this] {
        // Keeps run() from returning when the loop has nothing to do between requests.
        auto work = asio::make_work_guard(loop_);
        loop_.run();
    });
}

LiveServer::~LiveServer() {
    // Without start() no thread runs the loop, so there is nobody to carry out the work below.
    if (thread_.joinable()) {
        // Stopping happens on the loop's thread, so no handler runs at the same time. The work
        // guard keeps run() going until stop() is called, and only then can the join end.
        on_loop([this] {
            server_->stop();
            host_.reset();
            return 0;
        });
        loop_.stop();
        thread_.join();
    }
}

namespace {

// Blocking reads give up after five seconds instead of hanging the test.
void limit_reads(tcp::socket& socket) {
    timeval limit{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// The socket stays bound to io, which must outlive it.
tcp::socket connected(asio::io_context& io, std::uint16_t port) {
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    limit_reads(socket);
    return socket;
}

// The port is part of the name because browsers share cookies between ports of one host: port 8123
// gives kestrova-8123.
std::string secret_cookie(std::uint16_t port) { return "kestrova-" + std::to_string(port) + "=" + live_secret; }

}  // namespace

HttpAnswer http_request(std::uint16_t port, const std::string& method, const std::string& target,
                        const Headers& headers, const std::string& body) {
    asio::io_context io;
    auto socket = connected(io, port);
    beast::http::request<beast::http::string_body> request(beast::http::string_to_verb(method), target, 11);
    request.set(beast::http::field::host, "localhost:" + std::to_string(port));
    request.set(beast::http::field::cookie, secret_cookie(port));
    // Set after the host and the cookie, so a test can replace either by passing its own.
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    // Derives the Content-Length from the body, so it has to follow it.
    request.prepare_payload();
    beast::http::write(socket, request);

    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::string_body> parser;
    // Beast's own limit for a response is far lower; large downloads need this one.
    parser.body_limit(1024 * 1024 * 1024);
    beast::http::read(socket, buffer, parser);
    const auto& response = parser.get();
    HttpAnswer answer;
    answer.status = static_cast<int>(response.result_int());
    // Names are stored in lower case for lookup; of a repeated field the last value stays.
    for (const auto& field : response) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        answer.headers[name] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}

Json page_data_of(const std::string& html) {
    const std::string open = "<script id=\"page-data\" type=\"application/json\">";
    const auto start = html.find(open);
    if (start == std::string::npos) throw std::runtime_error("no page data in the HTML");
    const auto end = html.find("</script>", start);
    return Json::parse(html.substr(start + open.size(), end - start - open.size()));
}

// The stream is built on io, so io is declared first and destroyed last.
struct WsClient::Impl {
    asio::io_context io;
    beast::websocket::stream<tcp::socket> stream{io};
};

WsClient::WsClient(std::uint16_t port, const std::string& target) : impl_(std::make_unique<Impl>()) {
    impl_->stream.next_layer() = connected(impl_->io, port);
    const auto host = "localhost:" + std::to_string(port);
    const auto cookie = secret_cookie(port);
    // The stream keeps the decorator until the handshake, hence the copies of both strings. The
    // origin matches the host, as a browser's would for the server's own page.
    impl_->stream.set_option(beast::websocket::stream_base::decorator([host, cookie](beast::websocket::request_type& request) {
        request.set(beast::http::field::origin, "http://" + host);
        request.set(beast::http::field::cookie, cookie);
    }));
    impl_->stream.handshake(host, target);
}

WsClient::~WsClient() {
    // With an error code the close can't throw out of the destructor when the server has already
    // gone.
    beast::error_code ignored;
    impl_->stream.close(beast::websocket::close_code::normal, ignored);
}

Json WsClient::read() {
    beast::flat_buffer buffer;
    impl_->stream.read(buffer);
    return Json::parse(beast::buffers_to_string(buffer.data()));
}

void WsClient::send(const Json& message) {
    impl_->stream.text(true);
    impl_->stream.write(asio::buffer(message.dump()));
}

}  // namespace kestrova::ui::toolkit::testing
