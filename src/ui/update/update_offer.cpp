#include "ui/update/update_offer.hpp"

#include "update/update_client.hpp"
#include "update/version_match.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrova::ui {

using namespace std::chrono_literals;

UpdateOffer::UpdateOffer(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                         toolkit::Element& content, update::UpdateClient* client)
    : page_(page), run_(run), documents_(documents), content_(content), client_(client) {
    // Once the page is built: its build does not wait for the service.
    if (client_ != nullptr && documents_.product.uid()) page_.timer(0ms, [this] { ask(); });
}

void UpdateOffer::ask() {
    // A run started from an earlier load of the page is still going on.
    if (client_->update_running()) return;
    // The answer comes through the page's poster: a page that goes meanwhile is not
    // kept alive by the check, which many page builds may be waiting for.
    boost::asio::co_spawn(page_.loop(),
                          wait_for_answer(*client_, documents_.product.uid().value_or(""), page_.poster(), this),
                          boost::asio::detached);
}

boost::asio::awaitable<void> UpdateOffer::wait_for_answer(update::UpdateClient& client, std::string uid,
                                                          toolkit::PagePoster poster, UpdateOffer* offer) {
    // Named before it is awaited: GCC 12 can destroy a temporary of a co_await
    // expression twice.
    auto check = client.check_for_update(std::move(uid));
    auto answer = co_await std::move(check);
    poster.post([offer, answer = std::move(answer)] { offer->show(answer); });
}

void UpdateOffer::show(const update::CheckAnswer& answer) {
    if (!answer.online) return;
    dialog_wait.emplace(build_wait_dialog(content_));
    dialog_wait->cancel.on("click", [this] { cancel_update(); });
    dialog_update.emplace(build_offer_dialog(content_, documents_.product.version()));
    dialog_update->accept.on("click", [this] { load_update(); });

    const auto& version = answer.version;
    if (!version.ok()) return;
    if (!update::match_version(documents_.product.version(), *version)) {
        spdlog::info("Новой версии нет: у сервиса обновлений {}", version->dump());
        return;
    }
    spdlog::info("Доступна новая версия продукта: {}", version->get<std::string>());
    dialog_update->new_version.text(version->get<std::string>());
    dialog_update->dialog.open();
}

void UpdateOffer::load_update() {
    // A second click that came before the close: one run only.
    if (!dialog_update->dialog.is_open()) return;
    dialog_update->dialog.close();
    dialog_wait->reset();
    dialog_wait->dialog.open();
    cancelled_ = false;
    page_.timer(500ms, [this] { return do_update(); });
}

// Also in the half second before the run starts: the run then never begins.
void UpdateOffer::cancel_update() {
    if (!dialog_wait->dialog.is_open()) return;
    cancelled_ = true;
    client_->cancel_update();
    dialog_wait->dialog.close();
}

boost::asio::awaitable<void> UpdateOffer::do_update() {
    if (cancelled_) co_return;
    // The reports come from the run's thread; the poster drops them once the page is gone.
    WaitDialog* wait = &*dialog_wait;
    update::ProgressReport report = [poster = page_.poster(), wait](const update::DownloadProgress& progress) {
        poster.post([wait, progress] { wait->show(progress); });
    };
    const std::string uid = documents_.product.uid().value_or("");
    std::vector<std::string> installer_arguments{run_.application_path};
    const auto result =
        co_await client_->start_update(uid, run_.home_dir, std::move(report), std::move(installer_arguments));
    dialog_wait->dialog.close();
    // A stop the user asked for is no failure to report. One that came too late, with
    // the installer started, ends the program all the same.
    if (!result.ok()) {
        if (!cancelled_) page_.notify("Ошибка обновления", "negative");
        co_return;
    }
    page_.notify("Обновление успешно закаченно", "positive");
    spdlog::info("Обновление загружено, установщик запущен; программа закрывается");
    if (run_.quit_after) run_.quit_after(1s);
}

}  // namespace kestrova::ui
