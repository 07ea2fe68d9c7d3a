#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the window tests: fixed answers by path, and a
// record of the request heads it was sent.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::window::test {

struct CannedReply {
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::map<std::string, CannedReply> replies);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const;
    // Values of one header (name in lower case) over every request for path, in order.
    [[nodiscard]] std::vector<std::string> header_values(const std::string& path, const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::window::test
