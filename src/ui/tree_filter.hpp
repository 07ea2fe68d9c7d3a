#pragma once
// The product tree's text filter: the button that shows and hides the input, and the
// input's text as the tree view's filter. The view matches a label that holds the
// text, whatever its case, and keeps the path to each match.
#include "ui/main_page_elements.hpp"

#include <string>

namespace kestrova::ui {

// Shows or hides the filter input; hiding it clears its text and the tree's filter.
void view_filter(MainPage& ui);

// Runs on every change of the input's text.
void filter_baseTree(MainPage& ui, std::string text);

}  // namespace kestrova::ui
