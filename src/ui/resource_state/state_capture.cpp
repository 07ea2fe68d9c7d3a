#include "ui/resource_state/state_capture.hpp"

#include "models/tree_lookup.hpp"
#include "ui/resource_state/resource_file.hpp"
#include "ui/resource_state/state_key.hpp"
#include "ui/resource_state/state_text_cleaning.hpp"
#include "ui/shared/page_scripts.hpp"

#include <spdlog/spdlog.h>

#include <string>

namespace kestrova::ui {
namespace {

// The node a capture or restore is about, read once: a capture that waits for the
// page stores under the node that was current when it began.
struct StateTarget {
    std::string id;
    std::string url;
    state::ResourceStates* states = nullptr;

    [[nodiscard]] std::string key(const state::Documents& documents) const {
        return StateKey{documents.product.app_uid().value_or(""), id}.text();
    }
};

StateTarget target_of(const state::Documents& documents, state::ProgramFlags& flags, StateTree tree_kind) {
    const bool is_lesson = tree_kind == StateTree::lesson;
    const models::BaseData& tree = is_lesson ? documents.lesson : documents.product_tree;
    StateTarget target;
    target.id = models::text_of(tree.cur_id);
    const models::Mapping* node = target.id.empty() ? nullptr : models::find_node(*tree.data, target.id);
    target.url = node ? models::node_text(*node, "url") : std::string();
    target.states = is_lesson ? &flags.lesson_states : &flags.resource_states;
    return target;
}

}  // namespace

StateCapture::StateCapture(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                           state::ProgramFlags& flags, const ContentViews& views)
    : page_(page), run_(run), documents_(documents), flags_(flags), views_(views) {}

boost::asio::awaitable<bool> StateCapture::capture(StateTree tree) {
    if (!documents_.product.save_state()) co_return false;
    const StateTarget target = target_of(documents_, flags_, tree);
    if (target.url.empty() || !names_program_file(run_.application_path, target.url)) co_return false;
    // A frame the server has taken away, or never put there, cannot answer.
    if (!views_.frame_in_page()) co_return false;

    const toolkit::JsResult answer = co_await page_.eval_js(std::string(scripts::capture_state_js), capture_limit);
    if (!answer) {
        spdlog::warn("Ошибка сериализации:");
        spdlog::warn("{}", answer.reason());
        spdlog::warn("Ресурс: id = {} url = {}", target.id, target.url);
        co_return false;
    }
    if (answer->is_string() && !answer->get_ref<const std::string&>().empty())
        (*target.states)[target.key(documents_)] = clean_state_text(answer->get_ref<const std::string&>());
    co_return true;
}

bool StateCapture::restore(StateTree tree) {
    if (!documents_.product.save_state()) return false;
    const StateTarget target = target_of(documents_, flags_, tree);
    if (target.url.empty()) return false;
    const auto stored = target.states->find(target.key(documents_));
    if (stored == target.states->end() || stored->second.empty()) return false;
    // The text the cleaned state reads as between single quotes, as a literal no
    // content can leave.
    page_.call_js(scripts::restore_state_js, page_text_of(stored->second));
    return true;
}

void StateCapture::drop_pending_restore() { page_.run_js(std::string(scripts::drop_restore_js)); }

}  // namespace kestrova::ui
