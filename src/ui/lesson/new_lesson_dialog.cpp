/*
 * Builds the question's card and its two buttons inside the given parent and returns the dialog
 * without opening it; the click handlers alone decide its result.
 */
#include "ui/lesson/new_lesson_dialog.hpp"

#include "toolkit/page.hpp"

namespace kestrova::ui {

toolkit::Dialog& build_new_lesson_dialog(toolkit::Element& parent) {
    auto& dialog = parent.page().dialog(parent, {.persistent = true});
    auto& card = dialog.add("q-card").style("width: 720px; max-width: 90vw");
    card.add("q-card-section")
        .add("div")
        .classes("text-h5 text-center")
        .text("Обратите внимание: если вы не сохранили текущий урок он будет безвозвратно утерян");
    auto& answers = card.add("q-card-actions").props({{"align", "center"}});
    // The handlers run after this function has returned, so each copies this pointer and keeps no
    // reference to a local.
    toolkit::Dialog* question = &dialog;
    answers.add("q-btn")
        .props({{"label", "Я согласен"}, {"color", "negative"}, {"unelevated", true}, {"noCaps", true}})
        .on("click", [question] { question->submit(true); });
    answers.add("q-btn")
        .props({{"label", "Отмена"}, {"color", "positive"}, {"unelevated", true}, {"noCaps", true}})
        .on("click", [question] { question->close(); });
    return dialog;
}

}  // namespace kestrova::ui
