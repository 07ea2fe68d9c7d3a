#pragma once
// The header: the product's icon, the titles (the current node's parent's label above
// its own label, or the product's name) and the about button.
#include "models/tree_document.hpp"
#include "models/value.hpp"
#include "toolkit/element.hpp"
#include "ui/dialogs/dialogs.hpp"

#include <string>

namespace kestrova::ui {

struct HeaderElements {
    toolkit::Element& header;
    toolkit::Element& parent_title;
    toolkit::Element& current_title;
    toolkit::Element& about_button;
};

// The titles shown: the labels of the node and of its parent, texts or null.
struct HeaderTitles {
    models::Value parent;
    models::Value current;
};

class Header : public HeaderElements {
public:
    Header(toolkit::Element& layout, const std::string& main_title, Dialogs& dialogs);
    Header(const Header&) = delete;
    Header& operator=(const Header&) = delete;

    // The labels of the node shown and of its parent, texts or null. An empty or
    // missing parent label hides the upper title; a missing label of the node
    // leaves the lower title as it was.
    void show_titles(const models::Value& parent_label, const models::Value& label);
    // The titles of the node with that id in tree: its parent is the one its
    // "parent" field names.
    void show_titles_of(const models::Value& id, const models::BaseData& tree);
    // The titles of a page that shows nothing: the main title alone, as at the start.
    void show_main_title();

    [[nodiscard]] const HeaderTitles& titles() const { return titles_; }

private:
    std::string main_title_;
    HeaderTitles titles_;
};

}  // namespace kestrova::ui
