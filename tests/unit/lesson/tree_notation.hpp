#pragma once
// Forests written as text, as the examples of lesson moves are: "a, F[x, y], b, E[]".
// A name in lower case is a resource, one beginning with a capital a folder, "root"
// the lesson root; "name:type" gives another type. Brackets hold a child list.
#include "models/value.hpp"

#include <string>
#include <string_view>

namespace kestrova::test {

models::List forest(std::string_view text);
// The same notation back; a type is written only where it is not the name's own.
std::string notation(const models::List& nodes);

}  // namespace kestrova::test
