#pragma once
// Quasar's upload box speaking as the program's other dialogs do: its sizes and
// shares written the Russian way, and every file it refuses or fails to send named
// in a negative toast with the reason.
#include "toolkit/element.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui {

// `takes` tells what the box takes; it is the reason given for a file the box refuses.
void speak_as_the_program(toolkit::Element& box, std::string takes);

// The box offers these extensions and takes only names that end in one of them,
// letter case included (Quasar's own check ignores it).
void take_only(toolkit::Element& box, const std::vector<std::string_view>& extensions);

// "Файл «a.JPG» не загружен" and the reason on a line of its own.
std::string not_uploaded_text(const std::vector<std::string>& names, std::string_view reason);

}  // namespace kestrova::ui
