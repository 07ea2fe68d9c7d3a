/*
 * Builds the red pin button with its two-entry menu nested inside it and hands back references to
 * the elements. No handler is attached here: the caller connects the clicks and opens the menu.
 */
#include "ui/drawing/pin_button.hpp"

#include "ui/shared/tool_button.hpp"

namespace kestrova::ui {
namespace {

toolkit::Element& add_menu_item(toolkit::Element& list, std::string icon, std::string label) {
    auto& item = list.add("q-item").props({{"clickable", true}});
    item.add("q-item-section").props({{"avatar", true}}).add("q-icon").props({{"name", std::move(icon)}, {"color", "red"}});
    item.add("q-item-section").text(std::move(label));
    return item;
}

}  // namespace

PinControls add_pin_button(toolkit::Element& column) {
    auto& button = with_tooltip(add_tool_button(column, "push_pin", "red"), "Закрепить рисунок за ресурсом");
    // noParentEvent keeps Quasar from opening the menu on a click of its parent, the button.
    auto& menu = button.add("q-menu").props({{"noParentEvent", true}, {"anchor", "center left"}, {"self", "center right"}});
    auto& list = menu.add("q-list").props({{"dense", true}}).style("min-width: 200px");
    auto& unpin = add_menu_item(list, "push_pin", "Открепить");
    auto& remove = add_menu_item(list, "delete", "Удалить рисунок");
    return {button, menu, unpin, remove};
}

}  // namespace kestrova::ui
