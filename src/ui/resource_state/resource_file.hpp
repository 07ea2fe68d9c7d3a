#pragma once
// Whether a node's address is one of the product's own resource pages: a server path
// that names a file inside the program's folder. Folders have no address; the user's
// pictures, media and notes carry paths in the user's folder, which fail the test.
#include <string_view>

namespace kestrova::ui {

// The address is taken segment by segment, percent-decoded as the static route takes
// it; a segment that climbs ("..") or hides a separator fails.
bool names_program_file(std::string_view application_path, std::string_view address);

}  // namespace kestrova::ui
