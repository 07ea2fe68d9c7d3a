#pragma once
// `dialog_rename`: asks for a new name. Its result is the input's text after "Ок" or
// the Enter key, and "No" after "Отмена"; a click beside it does not close it.
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct RenameDialog {
    toolkit::Dialog& dialog;
    toolkit::Element& input;  // `rname_input`
};

RenameDialog build_rename_dialog(toolkit::Element& parent);

}  // namespace kestrova::ui
