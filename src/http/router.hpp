#pragma once
// The route table: exact paths, '/'-terminated prefixes and static folders; the
// longest match answers. Knows nothing of sockets.
#include "http/server.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::http {

class FolderHandle;
class FileValidatorCache;
class SmallFileCache;

struct StaticFolder {
    std::string url_prefix;  // "/resources", without a trailing '/' ("" for the whole site)
    std::filesystem::path folder;
    // Opened at registration when the folder exists then; else on each request.
    std::shared_ptr<const FolderHandle> opened;
    RouteOptions options;  // GET and HEAD, no body
    // Set for a route of named files: it picks the file and its folder instead.
    FileResolver resolver;
    std::shared_ptr<FileValidatorCache> validators;
    Caching caching = Caching::revalidate;
    // Kept small files, for a folder opened at registration.
    std::shared_ptr<SmallFileCache> small_files;
};

struct HandlerRoute {
    Handler handler;
    StreamingHandler streaming;  // set instead of handler for a body read as it arrives
    RouteOptions options;
};

struct WebSocketRoute {
    WebSocketHandler handler;
    Access access = Access::open;
};

struct RouteMatch {
    const Handler* handler = nullptr;
    const StreamingHandler* streaming = nullptr;
    const StaticFolder* folder = nullptr;
    const RouteOptions* options = nullptr;  // set when a route or folder matched
};

class Router {
public:
    void add(std::string path, Handler handler, RouteOptions options = {});
    void add_streaming(std::string path, StreamingHandler handler, RouteOptions options = {});
    void add_static(std::string url_prefix, std::filesystem::path folder, Access access = Access::open,
                    Caching caching = Caching::revalidate);
    void add_named_files(std::string url_prefix, FileResolver resolver, Access access = Access::open);
    void add_websocket(std::string path, WebSocketHandler handler, Access access = Access::open);

    [[nodiscard]] RouteMatch find(std::string_view path) const;
    [[nodiscard]] const WebSocketRoute* find_websocket(std::string_view path) const;

private:
    std::map<std::string, HandlerRoute, std::less<>> routes_;
    std::vector<StaticFolder> folders_;
    std::map<std::string, WebSocketRoute, std::less<>> websockets_;
};

}  // namespace kestrova::http
