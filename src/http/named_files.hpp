#pragma once
// Files that the application names one by one, served like static files (validators,
// conditional requests, byte ranges, content types). The application decides which
// file, if any, a request path stands for; the server opens it beneath the folder
// given, so the answer can never lead outside that folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

struct FileInFolder {
    std::filesystem::path folder;
    std::string relative;  // plain names joined by "/", no "." or ".."
};

// relative_path: the request's path below the route's prefix, decoded, made of plain
// names only. Nothing: not found. Called on the server's loop.
using FileResolver = std::function<std::optional<FileInFolder>(std::string_view relative_path)>;

}  // namespace kestrova::http
