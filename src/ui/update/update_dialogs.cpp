#include "ui/update/update_dialogs.hpp"

#include "toolkit/page.hpp"
#include "ui/shared/size_text.hpp"

#include <algorithm>
#include <cstdio>

namespace kestrova::ui {
namespace {

constexpr const char* card_style = "width: 720px; max-width: 90vw";

}  // namespace

OfferDialog build_offer_dialog(toolkit::Element& parent, const std::string& current_version) {
    auto& dialog = parent.page().dialog(parent, {.persistent = false});
    auto& card = dialog.add("q-card").style(card_style).props({{"data-test", "dialog-update"}});
    auto& texts = card.add("q-card-section").classes("column");
    texts.add("div").classes("text-h6").text("Доступна новая версия продукта:");
    auto& new_version = texts.add("div").classes("text-h4 text-primary").props({{"data-test", "new-ver"}}).text("");
    texts.add("div").classes("text-h6").text("Текущая версия: " + current_version);
    auto& buttons = card.add("q-card-actions").classes("row").props({{"align", "right"}});
    auto& accept = buttons.add("q-btn").props(
        {{"label", "Да хочу скачать обновление"}, {"color", "primary"}, {"unelevated", true}, {"noCaps", true}});
    // The click handler outlives this call, so it holds a pointer of its own.
    toolkit::Dialog* offer = &dialog;
    buttons.add("q-btn")
        .props({{"label", "Отмена"}, {"color", "primary"}, {"flat", true}, {"noCaps", true}})
        .on("click", [offer] { offer->close(); });
    return {dialog, new_version, accept};
}

WaitDialog build_wait_dialog(toolkit::Element& parent) {
    auto& dialog = parent.page().dialog(parent, {.persistent = true});
    auto& card = dialog.add("q-card").style(card_style).props({{"data-test", "dialog-wait"}});
    auto& row = card.add("q-card-section").classes("row no-wrap items-center").style("gap: 16px");
    row.add("q-spinner").props({{"size", "3em"}, {"color", "primary"}});
    row.add("div").classes("text-h6").text("Идётся загрузка обновления");
    auto& progress = card.add("q-card-section").classes("q-pt-none column").style("gap: 8px");
    auto& text = progress.add("div").classes("text-body1").props({{"data-test", "update-progress"}}).text("");
    // The bar follows the reports closely: they come a few times a second.
    auto& bar =
        progress.add("q-linear-progress")
            .props({{"value", 0}, {"size", "12px"}, {"color", "primary"}, {"rounded", true}, {"animationSpeed", 300}});
    auto& cancel = card.add("q-card-actions")
                       .props({{"align", "right"}})
                       .add("q-btn")
                       .props({{"label", "Отмена"}, {"color", "primary"}, {"flat", true}, {"noCaps", true}});
    return {dialog, text, bar, cancel};
}

void WaitDialog::reset() {
    // Without this, a new run would measure itself against the size of the previous one.
    total.reset();
    progress_text.text("");
    progress_bar.props({{"value", 0}, {"indeterminate", false}});
}

void WaitDialog::show(update::DownloadProgress progress) {
    // A size of zero counts as unknown and does not replace one already held.
    if (progress.total && *progress.total > 0) total = progress.total;
    progress.total = total;
    // The qualified name reaches the free function; the plain one would find the member element.
    progress_text.text(ui::progress_text(progress));
    double fraction = 0;
    if (total) fraction = static_cast<double>(progress.received) / static_cast<double>(*total);
    // More bytes than the announced size still give a full bar, no further.
    progress_bar.props({{"value", std::min(1.0, fraction)}, {"indeterminate", !total.has_value()}});
}

std::string progress_text(const update::DownloadProgress& progress) {
    if (!progress.total || *progress.total == 0) return megabytes(progress.received) + " МБ";
    // Capped so that the percentage stays within 100. The division cuts off the fraction: 12.5 of
    // 200 MB is 6.25, shown as 6.
    const std::uint64_t received = std::min(progress.received, *progress.total);
    const std::uint64_t percent = received * 100 / *progress.total;
    return megabytes(received) + " из " + megabytes(*progress.total) + " МБ (" + std::to_string(percent) + " %)";
}

}  // namespace kestrova::ui
