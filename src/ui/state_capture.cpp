#include "ui/state_capture.hpp"

#include "ui/page_scripts.hpp"
#include "ui/resource_file.hpp"
#include "ui/state_key.hpp"
#include "ui/state_text_cleaning.hpp"
#include "ui/tree_lookup.hpp"

#include <spdlog/spdlog.h>

#include <string>

namespace kestrova::ui {
namespace {

// The node a capture or restore is about, read once: a capture that waits for the
// page stores under the node that was current when it began.
struct StateTarget {
    std::string id;
    std::string url;
    ResourceStates* states = nullptr;

    [[nodiscard]] std::string key(const app::AppState& state) const {
        return StateKey{state.product.app_uid().value_or(""), id}.text();
    }
};

StateTarget target_of(app::AppState& state, bool is_lessons) {
    const models::BaseData& tree = is_lessons ? state.data_lessons : state.data_tree;
    StateTarget target;
    target.id = text_of(tree.cur_id);
    const models::Mapping* node = target.id.empty() ? nullptr : find_node(*tree.data, target.id);
    target.url = node ? node_text(*node, "url") : std::string();
    target.states = is_lessons ? &state.data_ui.lessons_state : &state.data_ui.resources_state;
    return target;
}

// A frame the server has taken away, or never put there, cannot answer.
bool frame_in_page(const MainPage& ui) {
    for (const toolkit::Element* child : ui.htmlB->children())
        if (child->tag() == "iframe" && child->prop("id") == "center_iframe") return true;
    return false;
}

}  // namespace

boost::asio::awaitable<bool> serialize(MainPage& ui, bool is_lessons) {
    app::AppState& state = ui.state;
    if (!state.product.save_state()) co_return false;
    const StateTarget target = target_of(state, is_lessons);
    if (target.url.empty() || !names_program_file(state.application_path, target.url)) co_return false;
    if (!frame_in_page(ui)) co_return false;

    const toolkit::JsResult answer = co_await ui.page.eval_js(std::string(scripts::capture_state_js), capture_limit);
    if (!answer) {
        spdlog::warn("Ошибка сериализации:");
        spdlog::warn("{}", answer.reason());
        spdlog::warn("Ресурс: id = {} url = {}", target.id, target.url);
        co_return false;
    }
    if (answer->is_string() && !answer->get_ref<const std::string&>().empty())
        (*target.states)[target.key(state)] = clean_state_text(answer->get_ref<const std::string&>());
    co_return true;
}

bool deserialize(MainPage& ui, bool is_lessons) {
    app::AppState& state = ui.state;
    if (!state.product.save_state()) return false;
    const StateTarget target = target_of(state, is_lessons);
    if (target.url.empty()) return false;
    const auto stored = target.states->find(target.key(state));
    if (stored == target.states->end() || stored->second.empty()) return false;
    // The text goes in as a JSON string literal, which no content can leave; it is the
    // text the cleaned state reads as between single quotes.
    const std::string literal = toolkit::Json(page_text_of(stored->second))
                                    .dump(-1, ' ', true, toolkit::Json::error_handler_t::replace);
    ui.page.run_js("(" + std::string(scripts::restore_state_js) + ")(" + literal + ")");
    return true;
}

void drop_pending_restore(MainPage& ui) { ui.page.run_js(std::string(scripts::drop_restore_js)); }

}  // namespace kestrova::ui
