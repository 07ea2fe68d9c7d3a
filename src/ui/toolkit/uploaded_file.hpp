#pragma once
// One file received by an upload box.
#include <string>

namespace kestrova::ui::toolkit {

struct UploadedFile {
    std::string name;          // the file's own name, without any folder part
    std::string content_type;  // as the browser sent it; may be empty
    std::string content;       // the bytes
};

}  // namespace kestrova::ui::toolkit
