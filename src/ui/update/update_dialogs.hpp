#pragma once
// The two dialogs of an update: the offer `dialog_update` and the wait `dialog_wait`,
// 720 px cards over a blurred backdrop. The offer is not persistent; the wait dialog
// is, since it stands for the download: it stays until the run ends or its "Отмена"
// stops it.
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"
#include "update/download_progress.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::ui {

struct OfferDialog {
    toolkit::Dialog& dialog;
    toolkit::Element& new_version;  // the service's version, empty until the check fills it
    toolkit::Element& accept;       // "Да хочу скачать обновление"
};

// "Отмена" closes it; the caller gives `accept` its handler.
OfferDialog build_offer_dialog(toolkit::Element& parent, const std::string& current_version);

struct WaitDialog {
    toolkit::Dialog& dialog;
    toolkit::Element& progress_text;
    toolkit::Element& progress_bar;
    toolkit::Element& cancel;  // "Отмена"; the caller gives it its handler
    // The size once the server has told it: an attempt that resumes tells it again
    // only once its answer is in.
    std::optional<std::uint64_t> total = std::nullopt;

    // Nothing known yet: no text, an empty bar.
    void reset();
    // Shows how far the download has come; the bar runs on its own while the size
    // is unknown.
    void show(update::DownloadProgress progress);
};

WaitDialog build_wait_dialog(toolkit::Element& parent);

// "12,5 из 200,0 МБ (6 %)", or the megabytes alone while the size is unknown.
std::string progress_text(const update::DownloadProgress& progress);

}  // namespace kestrova::ui
