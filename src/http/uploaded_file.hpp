#pragma once
// One file received by an upload box, whole on disk.
#include <filesystem>
#include <string>
#include <utility>

namespace kestrova::http {

struct UploadedFile {
    std::string name;          // the file's own name, without any folder part
    std::string content_type;  // as the browser sent it; may be empty
    // A hidden file in the box's folder, flushed to disk. The handler moves it where
    // it belongs (a rename: same file system); whatever is left there when the handler
    // has finished is removed.
    std::filesystem::path path;
};

// What a handler made of a file: kept (or dropped on purpose), or refused, and then
// the upload is answered with the status and the reason, for the box to show.
struct UploadVerdict {
    int status = 200;
    std::string reason;

    [[nodiscard]] bool refused() const { return status >= 400; }
    static UploadVerdict refusal(std::string reason, int status = 500) { return {status, std::move(reason)}; }
};

}  // namespace kestrova::http
