/*
 * Leads through the lesson item by item in reading order while the mode is on. Turning it on gives
 * callbacks to the counter, the navigator and the viewer, and turning it off replaces them with
 * empty ones. The navigator asks walk_to() for the next id, and the viewer reports to follow(),
 * which records the step. The mode and the step are kept in the program flags, not in this object,
 * so a newly built one can go on with the walk. order_ remembers the reading order so that an edit
 * can be compared with what was there before.
 */
#include "ui/lesson/lesson_playback.hpp"

#include "models/reading_order.hpp"
#include "models/tree_lookup.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/shared/page_scripts.hpp"
#include "ui/shared/tool_button.hpp"

#include <chrono>
#include <utility>

namespace kestrova::ui {
namespace {

// The key script presses it for Escape outside full screen while it is on.
constexpr const char* button_id = "playback_button";

}  // namespace

// The button is made in the initialiser list because a reference member has to be bound there; the
// lambda makes room for adding the separator first.
LessonPlayback::LessonPlayback(toolkit::Page& page, state::Documents& documents, state::ProgramFlags& flags,
                               const PlaybackParts& parts)
    : page_(page), documents_(documents), flags_(flags), parts_(parts),
      button_([&parts]() -> toolkit::Element& {
          toolkit::Element& column = parts.tool_columns.lesson.column;
          add_separator(column);
          return with_tooltip(add_tool_button(column, "slideshow", "purple"), "Провести урок").prop("id", button_id);
      }()) {
    button_.on("click", [this](toolkit::EventArgs) { return toggle(); });
    parts.editing.after_edit([this] { lesson_edited(); });
    show_button_on(false);
    // With the flag already set, only the callbacks are connected here. Selecting the step is left
    // to resume().
    if (flags_.lesson_playback) turn_on();
}

boost::asio::awaitable<void> LessonPlayback::toggle() {
    if (flags_.lesson_playback) {
        turn_off();
        co_return;
    }
    turn_on();
    const models::Value selected = node_id_of(parts_.tree_tabs.lesson_tree.prop("selected"));
    const std::string id = models::text_of(selected);
    // The tree's selection is checked against the lesson, so the walk does not begin at an id the
    // lesson does not hold.
    if (!id.empty() && models::find_node(*documents_.lesson.data, id)) {
        // What is shown stays: only the counter and the tree take up the walk.
        flags_.playback_step = id;
        parts_.counter.show(selected);
        follow(id);
        co_return;
    }
    // If there is no first item, the mode is on with nothing selected.
    if (const auto start = start_step()) co_await parts_.viewer.select(models::Value(*start));
}

void LessonPlayback::resume() {
    if (!flags_.lesson_playback) return;
    // The recorded step may no longer be in the lesson; the walk then starts again from the first
    // item.
    const bool held = models::find_node(*documents_.lesson.data, flags_.playback_step) != nullptr;
    const std::optional<std::string> step = held ? std::optional(flags_.playback_step) : start_step();
    if (!step) return;
    // The tab switch shows the lesson tree's selection the way a click would. The
    // page was built showing a product node: that is the content the switch leaves.
    toolkit::tree_select(parts_.tree_tabs.lesson_tree, toolkit::Json(*step));
    flags_.current_tab = "t";
    parts_.navigator.set_tab("l");
}

void LessonPlayback::turn_on() {
    flags_.lesson_playback = true;
    show_button_on(true);
    parts_.counter.count_lesson_with([this](std::string_view id) {
        // Read anew at every count, so the position fits the lesson as it is now, and kept for
        // lesson_edited() to compare with.
        order_ = models::reading_order(*documents_.lesson.data);
        return models::reading_position(order_, id);
    });
    parts_.navigator.walk_lesson_with(
        [this](const models::BaseData& lesson, Navigator::LessonMove move) { return walk_to(lesson, move); });
    parts_.viewer.follow_with([this](const std::string& id) { follow(id); });
}

void LessonPlayback::turn_off() {
    flags_.lesson_playback = false;
    show_button_on(false);
    parts_.counter.count_lesson_with({});
    parts_.navigator.walk_lesson_with({});
    parts_.viewer.follow_with({});
    // The counter still shows the walk's figures, so it is asked again now that the callback is
    // gone. On another tab the lesson's position is not what it shows.
    if (parts_.tree_tabs.shown_tab() == "l") parts_.counter.show(documents_.lesson.cur_id);
}

// Off: outlined, purple on white. On: filled purple, the icon white.
void LessonPlayback::show_button_on(bool on) {
    button_.props({{"outline", !on}, {"aria-pressed", on ? "true" : "false"}});
    if (on) button_.remove_classes("bg-white");
    else button_.classes("bg-white");
}

// Gives the id to go to, or nothing when the move leads nowhere. In the order a, b, c with b
// current, next gives c and first gives a; with c current, last finds c again and gives nothing,
// so the item is not loaded twice.
std::optional<std::string> LessonPlayback::walk_to(const models::BaseData& lesson, Navigator::LessonMove move) {
    const std::vector<std::string> order = models::reading_order(*lesson.data);
    const std::string id = models::text_of(lesson.cur_id);
    using Move = Navigator::LessonMove;
    std::optional<std::string> target;
    switch (move) {
    case Move::next: target = models::reading_step(order, id, +1); break;
    case Move::previous: target = models::reading_step(order, id, -1); break;
    case Move::first: target = models::reading_end(order, models::SiblingEnd::first); break;
    case Move::last: target = models::reading_end(order, models::SiblingEnd::last); break;
    }
    if (target == id) return std::nullopt;
    return target;
}

void LessonPlayback::follow(const std::string& id) {
    flags_.playback_step = id;
    toolkit::Element& view = parts_.tree_tabs.lesson_tree;
    // A closed folder above would hide the item in the tree, so the whole way down to it is
    // opened.
    for (const std::string& above : models::ancestors_of(id, documents_.lesson)) toolkit::tree_expand(view, above);
    const models::Mapping* item = models::find_node(*documents_.lesson.data, id);
    if (item && models::node_text(*item, "type") == "folder") toolkit::tree_expand(view, id);
    // Scrolling comes after the expanding, which moves the rows.
    page_.run_js(std::string(scripts::scroll_to_selected_js));
}

void LessonPlayback::lesson_edited() {
    // With the walk off or another tab shown, nothing on the page has to follow the edit, but
    // order_ is still renewed for the next comparison.
    if (!flags_.lesson_playback || parts_.tree_tabs.shown_tab() != "l") {
        order_ = models::reading_order(*documents_.lesson.data);
        return;
    }
    // order_ still holds the order from before the edit here, and that is what step_after_edit
    // needs to place a removed step. Renewing it first would lose that place.
    const std::optional<std::string> step =
        models::step_after_edit(order_, flags_.playback_step, *documents_.lesson.data);
    order_ = models::reading_order(*documents_.lesson.data);
    // The step is still there, but items around it may have come, gone or moved, so only the
    // counter is shown again.
    if (step == flags_.playback_step) {
        parts_.counter.show(models::Value(*step));
        return;
    }
    if (!step) return;
    // Recorded before the timer fires, so another edit in between starts from the new step and not
    // from the one that is gone.
    flags_.playback_step = *step;
    // After the edit's own handler, the way of a click in the tree.
    page_.timer(std::chrono::milliseconds(0),
                [this, id = *step] { return parts_.viewer.select(models::Value(id)); });
}

std::optional<std::string> LessonPlayback::start_step() const {
    return models::reading_end(models::reading_order(*documents_.lesson.data), models::SiblingEnd::first);
}

}  // namespace kestrova::ui
