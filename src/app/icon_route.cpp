#include "app/icon_route.hpp"

#include <filesystem>

namespace kestrova::app {

void register_icon_route(http::Server& server, std::string icon_path) {
    // Answered as a static file (validators, byte ranges), and only at the path itself.
    const std::filesystem::path icon(std::move(icon_path));
    server.named_file_route("/favicon.ico",
                            [folder = icon.parent_path(), name = icon.filename().string()](
                                std::string_view relative) -> std::optional<http::FileInFolder> {
                                if (!relative.empty() || name.empty()) return std::nullopt;
                                return http::FileInFolder{folder, name};
                            });
}

}  // namespace kestrova::app
