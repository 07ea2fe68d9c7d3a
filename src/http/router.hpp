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

struct StaticFolder {
    std::string url_prefix;  // "/resources", without a trailing '/' ("" for the whole site)
    std::filesystem::path folder;
    // Opened at registration when the folder exists then; else on each request.
    std::shared_ptr<const FolderHandle> opened;
    // Set for a route of named files: it picks the file and its folder instead.
    FileResolver resolver;
};

struct RouteMatch {
    const Handler* handler = nullptr;
    const StaticFolder* folder = nullptr;
};

class Router {
public:
    void add(std::string path, Handler handler);
    void add_static(std::string url_prefix, std::filesystem::path folder);
    void add_named_files(std::string url_prefix, FileResolver resolver);
    void add_websocket(std::string path, WebSocketHandler handler);

    [[nodiscard]] RouteMatch find(std::string_view path) const;
    [[nodiscard]] const WebSocketHandler* find_websocket(std::string_view path) const;

private:
    std::map<std::string, Handler, std::less<>> routes_;
    std::vector<StaticFolder> folders_;
    std::map<std::string, WebSocketHandler, std::less<>> websockets_;
};

}  // namespace kestrova::http
