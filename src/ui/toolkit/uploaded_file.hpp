#pragma once
// One file received by an upload box, whole on disk.
#include <filesystem>
#include <string>

namespace kestrova::ui::toolkit {

struct UploadedFile {
    std::string name;          // the file's own name, without any folder part
    std::string content_type;  // as the browser sent it; may be empty
    // A hidden file in the box's folder, flushed to disk. The handler moves it where
    // it belongs (a rename: same file system); whatever is left there when the handler
    // has finished is removed.
    std::filesystem::path path;
};

}  // namespace kestrova::ui::toolkit
