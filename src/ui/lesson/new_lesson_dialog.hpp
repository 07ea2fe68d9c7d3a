#pragma once
// `new_lesson`'s question: a persistent dialog over a blurred backdrop warning that
// an unsaved lesson is lost. Its result is true after "Я согласен", null after "Отмена".
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"

namespace kestrova::ui {

toolkit::Dialog& build_new_lesson_dialog(toolkit::Element& parent);

}  // namespace kestrova::ui
