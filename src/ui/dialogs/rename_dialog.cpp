/*
 * Builds a prompt that answers with one string: Enter in the input and the first button share a
 * handler that submits the typed text, and the other button submits "No". The input is returned
 * beside the dialog, so the code that opens it can reach the field as well.
 */
#include "ui/dialogs/rename_dialog.hpp"

#include "toolkit/page.hpp"

#include <string>

namespace kestrova::ui {
namespace {

// The input's text; a cleared input holds null.
std::string text_in(const toolkit::Element& input) {
    return toolkit::text_of(input.prop("modelValue"));
}

}  // namespace

RenameDialog build_rename_dialog(toolkit::Element& parent) {
    auto& dialog = parent.page().dialog(parent, {.persistent = true});
    auto& card = dialog.add("q-card").style("width: 720px; max-width: 90vw");
    card.add("q-card-section").add("div").classes("text-h6").text("Измените название и нажмите «ОК»");
    auto& input =
        card.add("q-card-section")
            .classes("q-pt-none")
            .add("q-input")
            .classes("full-width")
            .props({{"modelValue", ""}, {"placeholder", "Введите название"}, {"clearable", true}, {"autofocus", true}});
    toolkit::Dialog* rename = &dialog;
    toolkit::Element* field = &input;
    // The text is read when the handler runs, so it is what the input holds at that moment. It is
    // submitted unchecked, even when blank: whoever receives the result decides what a blank name
    // means. Both pointers are captured by value because the handler outlives these locals.
    auto submit_text = [rename, field](toolkit::EventArgs) -> boost::asio::awaitable<void> {
        rename->submit(text_in(*field));
        co_return;
    };
    input.on("keyup.enter", submit_text);
    auto& actions = card.add("q-card-actions").props({{"align", "right"}});
    actions.add("q-btn")
        .props({{"label", "Ок"}, {"color", "primary"}, {"unelevated", true}, {"noCaps", true}})
        .on("click", submit_text);
    actions.add("q-btn")
        .props({{"label", "Отмена"}, {"color", "primary"}, {"flat", true}, {"noCaps", true}})
        .on("click", [rename](toolkit::EventArgs) -> boost::asio::awaitable<void> {
            rename->submit("No");
            co_return;
        });
    return {dialog, input};
}

}  // namespace kestrova::ui
