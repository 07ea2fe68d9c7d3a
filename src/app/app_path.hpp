#pragma once
#include <string>

namespace kestrova::app {

// Every backslash replaced by "/": all paths of the program are kept in this form.
std::string forward_slashes(std::string path);

// The folder that holds the program's executable; the working folder when the
// executable's location cannot be determined.
std::string getAppPath();

}  // namespace kestrova::app
