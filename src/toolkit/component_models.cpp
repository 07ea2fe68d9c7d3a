#include "toolkit/component_models.hpp"

#include <array>
#include <utility>

namespace kestrova::toolkit {
namespace {

// Tooltips and menus are left out on purpose: they would report every hover.
constexpr std::array<std::string_view, 22> value_models = {
    "q-tabs",         "q-tab-panels", "q-editor", "q-knob",   "q-slider",         "q-range",
    "q-color",        "q-input",      "q-select", "q-toggle", "q-checkbox",       "q-radio",
    "q-option-group", "q-btn-toggle", "q-drawer", "q-dialog", "q-expansion-item", "q-rating",
    "q-splitter",     "q-date",       "q-time",   "q-file",
};

}  // namespace

std::vector<std::string> default_models(std::string_view tag) {
    if (tag == "q-tree") return {"selected", "expanded", "ticked"};
    for (auto known : value_models)
        if (known == tag) return {"modelValue"};
    return {};
}

std::string camelize(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool upper = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A leading '-' (custom properties, "--x") is kept as written.
        if (c == '-' && i > 0 && i + 1 < name.size() && name[i - 1] != '-' && name[i + 1] != '-') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

std::string normalize_event_name(std::string_view name) {
    constexpr std::string_view update = "update:";
    if (name.substr(0, update.size()) == update) return std::string(update) + camelize(name.substr(update.size()));
    return std::string(name);
}

}  // namespace kestrova::toolkit
