#pragma once
// Internal to src/http. Desktops start programs with a soft limit of 1,024 open
// files; the hard limit is usually far higher and any process may raise its own
// soft limit up to it.
#include <cstddef>

namespace kestrova::http {

// Raises the soft limit on open files to the hard one; the soft limit after that.
std::size_t raise_descriptor_limit();

}  // namespace kestrova::http
