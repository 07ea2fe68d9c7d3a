#pragma once
// The toolkit on the local HTTP server. A PageHost registers the client's assets
// ("/_internal/web/…" from the program's _internal/web folder, and the same under
// "/_internal/web/VERSION/…" for browsers to keep: page.html names them by its
// {{ASSETS}}), the pages' WebSocket ("/_ws?page=ID"), uploads
// ("/_upload/PAGE/ELEMENT", multipart POST) and one-time downloads
// ("/_download/PAGE/TOKEN"); serve_page() adds a page route.
// The server itself refuses foreign Host and Origin headers.
#include "http/server.hpp"
#include "toolkit/page.hpp"
#include "toolkit/page_registry.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kestrova::toolkit {

// Builds the element tree of one load of a page.
using PageBuilder = std::function<boost::asio::awaitable<void>(Page&)>;

struct ToolkitOptions {
    std::filesystem::path web_folder;  // holds page.html, client.js and the packages
    PageTimeouts timeouts;
};

class PageHost {
public:
    PageHost(boost::asio::io_context& loop, http::Server& server, ToolkitOptions options);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Every GET of path builds a new page; a builder that throws ends in the
    // server's error page. Only the user or a page of our own origin may ask.
    void serve(std::string path, PageBuilder builder);
    // Answers request with a new page made by builder, with that status.
    boost::asio::awaitable<http::Response> respond(const http::Request& request, PageBuilder builder, int status = 200);

    [[nodiscard]] PageRegistry& pages();
    // "/_internal/web/VERSION": the assets' path while their files are as they were at start.
    [[nodiscard]] const std::string& assets_path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline void serve_page(PageHost& host, std::string path, PageBuilder builder) {
    host.serve(std::move(path), std::move(builder));
}

}  // namespace kestrova::toolkit
