#pragma once
// The root of the user's lesson tree.
#include "models/value.hpp"

namespace kestrova::lesson {

inline constexpr const char* lesson_root_id = "rootlesson";

// A fresh root record with a child list of its own, so no two lessons share children.
models::Value my_lesson();

}  // namespace kestrova::lesson
