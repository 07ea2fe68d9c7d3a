/*
 * Builds both dialogs along with the page's content; show_about opens one of them and suspends its
 * coroutine, not the thread, until a result arrives to be logged.
 */
#include "ui/dialogs/dialogs.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::ui {

Dialogs::Dialogs(toolkit::Element& content, const state::RunSettings& run, const state::Documents& documents)
    : rename(build_rename_dialog(content)),
      about(build_about_dialog(content, {run.full_name, documents.product}, build_maker())) {}

boost::asio::awaitable<void> Dialogs::show_about() {
    about.open();
    const toolkit::Json result = co_await about.result();
    spdlog::info("Окно «О программе» закрыто: {}", result.is_string() ? toolkit::text_of(result) : "null");
}

}  // namespace kestrova::ui
