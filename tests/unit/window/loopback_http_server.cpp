/*
 * Serves canned replies over HTTP from one background thread that runs the io_context. Each
 * accepted connection is read up to the end of its request head, recorded, answered by path and
 * shut down, while the next accept is already pending. Replies are set before the thread starts
 * and not changed afterwards, so they need no lock; the list of seen requests is shared with the
 * test's thread and is guarded by the mutex.
 */
#include "window/loopback_http_server.hpp"

#include <boost/asio.hpp>

#include <algorithm>
#include <cctype>
#include <istream>
#include <mutex>
#include <sstream>
#include <thread>

namespace kestrova::window::test {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

struct RequestHead {
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
};

// The method is read but not kept, so a GET and a POST to one path get the same answer. A header
// sent twice keeps its last value.
RequestHead parse_head(std::istream& in) {
    RequestHead head;
    std::string line;
    std::getline(in, line);
    std::istringstream request_line(line);
    std::string method;
    request_line >> method >> head.path;
    // "/page?x=1" is looked up and recorded as "/page". Without a question mark, find gives npos
    // and substr keeps the whole path.
    head.path = head.path.substr(0, head.path.find('?'));
    // getline removes only the line feed, so the blank line that ends the head arrives as a lone
    // carriage return.
    while (std::getline(in, line) && line != "\r" && !line.empty()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (!value.empty() && value.back() == '\r') value.pop_back();
        head.headers[name] = value;
    }
    return head;
}

std::string render(const CannedReply* reply) {
    std::ostringstream out;
    if (reply == nullptr) {
        out << "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return out.str();
    }
    out << "HTTP/1.1 200 OK\r\nContent-Type: " << reply->content_type << "\r\n";
    for (const auto& [name, value] : reply->headers) out << name << ": " << value << "\r\n";
    // The length counts bytes of the body, and the close header tells the client not to reuse the
    // connection, which is shut down after one answer.
    out << "Content-Length: " << reply->body.size() << "\r\nConnection: close\r\n\r\n" << reply->body;
    return out.str();
}

}  // namespace

struct LoopbackHttpServer::Impl {
    std::map<std::string, CannedReply> replies;
    asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor is already listening once built, so
    // early connections queue until the thread runs. It must be declared after io, which it uses.
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    mutable std::mutex mutex;
    std::vector<RequestHead> seen;
    std::thread thread;

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            // An error ends the chain of accepts, as accept() is called again only after a
            // success.
            if (ec) return;
            serve(std::make_shared<tcp::socket>(std::move(socket)));
            accept();
        });
    }

    void serve(std::shared_ptr<tcp::socket> socket) {
        // serve returns before the read finishes, so the handler's copies of the shared pointers
        // keep the socket and buffer alive.
        auto buffer = std::make_shared<asio::streambuf>();
        asio::async_read_until(
            *socket, *buffer, "\r\n\r\n", [this, socket, buffer](boost::system::error_code ec, std::size_t) {
                if (ec) return;
                std::istream in(buffer.get());
                RequestHead head = parse_head(in);
                const auto found = replies.find(head.path);
                auto answer = std::make_shared<std::string>(render(found == replies.end() ? nullptr : &found->second));
                {
                    // The request is recorded before the answer is sent, so a client that has its
                    // reply can count on header_values including it.
                    std::lock_guard lock(mutex);
                    seen.push_back(std::move(head));
                }
                // asio::buffer only refers to the text, so the completion handler holds answer
                // until the write is done.
                asio::async_write(*socket, asio::buffer(*answer),
                                  [socket, answer](boost::system::error_code, std::size_t) {
                                      boost::system::error_code ignored;
                                      socket->shutdown(tcp::socket::shutdown_both, ignored);
                                  });
            });
    }
};

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, CannedReply> replies) : impl_(std::make_unique<Impl>()) {
    impl_->replies = std::move(replies);
    // The first accept is queued before run() starts; with no work pending, run() would return at
    // once.
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // A pending accept would keep run() going, so it is stopped before the join.
    impl_->io.stop();
    impl_->thread.join();
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port()) + path;
}

std::vector<std::string> LoopbackHttpServer::header_values(const std::string& path, const std::string& name) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> values;
    for (const auto& head : impl_->seen) {
        if (head.path != path) continue;
        const auto found = head.headers.find(name);
        // A request without the header adds an empty string, so the result has one entry per
        // request for the path.
        values.push_back(found == head.headers.end() ? std::string() : found->second);
    }
    return values;
}

}  // namespace kestrova::window::test
