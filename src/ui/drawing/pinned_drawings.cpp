/*
 * Moves a drawing between the page's sheet, a file kept for its owner and the picture shown under
 * the sheet. Each change of what is shown enters through show_for, which reads the owner's file
 * and passes the result to the page. A press of the pin button opens the menu while a drawing is
 * kept, and otherwise runs pin, a coroutine that waits for the page. What is shown may change
 * during that wait, so pin copies the owner and the showing number first and compares them
 * afterwards.
 */
#include "ui/drawing/pinned_drawings.hpp"

#include "lesson/drawing_picture.hpp"
#include "ui/shared/page_scripts.hpp"
#include "ui/shared/tool_button.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <utility>

namespace kestrova::ui {
namespace {

using lesson::DrawingOwner;
using lesson::DrawingRead;

// toDataURL of the whole canvas takes a moment on a slow machine, never this long.
constexpr std::chrono::seconds taking_limit{10};

constexpr const char* pinned_text = "Рисунок закреплён за ресурсом";
constexpr const char* not_pinned_text = "Не удалось закрепить рисунок";

std::string owner_text(const DrawingOwner& owner) {
    switch (owner.kind) {
    case lesson::DrawingOwner::Kind::resource: return "ресурса " + owner.id;
    case lesson::DrawingOwner::Kind::lesson_item: return "элемента урока " + owner.id;
    case lesson::DrawingOwner::Kind::blank_board: return "чистой доски";
    }
    return {};
}

void log_failure(std::string_view what, const DrawingOwner& owner, const std::string& reason) {
    spdlog::error("{} {}", what, owner_text(owner));
    spdlog::error("{}", reason);
}

}  // namespace

// The handlers capture this, so the object must stay at its address; its deleted copy operations
// rule out moving as well.
PinnedDrawings::PinnedDrawings(toolkit::Page& page, const state::RunSettings& run, DrawingControls& controls)
    : page_(page), controls_(controls), store_({run.program_directory, run.user_directory}),
      deletions_(
          page, controls.pin.button, [this](Deleted& deleted) { take_back(deleted); },
          [](Deleted& deleted) { lesson::delete_kept(deleted.file); }) {
    // The awaitable is returned, not dropped: a coroutine of this type does nothing until it is
    // awaited or spawned.
    controls.pin.button.on("click", [this](toolkit::EventArgs) { return press(); });
    controls.pin.unpin.on("click", [this](toolkit::EventArgs) { unpin(); });
    controls.pin.remove.on("click", [this](toolkit::EventArgs) { remove(); });
    // Read when its owner is shown, never before.
    controls.shown().on_change([this](const Shown& shown) { show_for(drawing_owner(shown)); });
}

void PinnedDrawings::show_for(std::optional<DrawingOwner> owner) {
    owner_ = std::move(owner);
    // Counted even when the same owner is shown again, so that a pin begun under an earlier
    // showing can tell that the page has moved on.
    ++showing_;
    const DrawingRead read = owner_ ? store_.read(*owner_) : DrawingRead{};
    switch (read.found) {
    case DrawingRead::Found::picture: show_picture(&read.picture); break;
    case DrawingRead::Found::set_aside:
        spdlog::warn("Файл рисунка {} не загружается и перенесён в {}", owner_text(*owner_), read.set_aside_as);
        spdlog::warn("{}", read.reason);
        page_.notify("Файл рисунка повреждён и сохранён как «" + read.set_aside_as + "»", "negative");
        show_picture(nullptr);
        break;
    case DrawingRead::Found::unreadable:
        log_failure("Не загружается рисунок", *owner_, read.reason);
        page_.notify("Рисунок не загружается", "negative");
        show_picture(nullptr);
        break;
    case DrawingRead::Found::none: show_picture(nullptr); break;
    }
}

// The button and the layer are updated even when nothing is sent to the page.
void PinnedDrawings::show_picture(const std::string* picture) {
    set_pinned(picture != nullptr);
    // Nothing to send when the page holds no picture and gets none.
    if (picture == nullptr && !page_has_picture_) return;
    page_has_picture_ = picture != nullptr;
    if (picture) page_.call_js(scripts::pinned_drawing_js, "show", showing_, lesson::data_address_of_picture(*picture));
    else page_.call_js(scripts::pinned_drawing_js, "show", showing_, nullptr);
}

void PinnedDrawings::set_pinned(bool pinned) {
    pinned_ = pinned;
    show_pressed(controls_.pin.button, pinned);
    controls_.show_pinned(pinned);
}

boost::asio::awaitable<void> PinnedDrawings::press() {
    if (pinned_) {
        controls_.pin.menu.call("show");
        co_return;
    }
    co_await pin();
}

boost::asio::awaitable<void> PinnedDrawings::pin() {
    if (!owner_) {
        page_.notify("Рисунок закрепляется за ресурсом, элементом урока или чистой доской: здесь их нет", "negative");
        co_return;
    }
    // The first press empties the sheet, so a second one during the wait would find nothing to
    // take.
    if (pinning_) co_return;
    pinning_ = true;
    // Copies, because show_for can replace both members while this coroutine is suspended.
    const DrawingOwner owner = *owner_;
    const std::uint64_t showing = showing_;
    // The page takes the sheet's picture and empties the sheet in one step, so no
    // stroke falls between the two.
    const toolkit::JsResult taken = co_await page_.eval_js(
        "return (" + std::string(scripts::pinned_drawing_js) + ")('take', 0, null);", taking_limit);
    // Cleared before the checks, so that each early return below leaves the button usable.
    pinning_ = false;
    if (!taken) {
        log_failure("Страница не отдала рисунок", owner, taken.reason());
        page_.notify(not_pinned_text, "negative");
        co_return;
    }
    if (taken->is_null()) {
        page_.notify("На листе ничего не нарисовано: закреплять нечего", "negative");
        co_return;
    }
    const std::string address = taken->is_string() ? taken->get<std::string>() : std::string();
    models::Expected<std::string> picture = lesson::picture_of_data_address(address);
    // A picture that cannot be decoded becomes a failed status too, so both failures share the
    // branch below.
    const models::Status written = picture ? store_.write(owner, *picture) : models::Status(models::Failure{picture.reason()});
    // The number is compared, not the owner. Leaving a resource at showing 4 and coming back makes
    // it 6: the owner is equal, but the page no longer has the picture that was taken.
    const bool same_showing = showing == showing_;
    if (!written) {
        log_failure("Рисунок не сохранён для", owner, written.reason());
        page_.notify(not_pinned_text, "negative");
        // Back onto the sheet, from the page's copy while it is still shown there.
        if (same_showing) page_.call_js(scripts::pinned_drawing_js, "give back", showing_, nullptr);
        else page_.call_js(scripts::pinned_drawing_js, "give back", showing_, address);
        co_return;
    }
    spdlog::info("Рисунок закреплён за {}", owner_text(owner));
    page_.notify(pinned_text);
    // The page still has the picture it took, so the state is updated without sending it again. If
    // another owner is shown by now, nothing changes on the page, and the file is read when its
    // own owner is next shown.
    if (same_showing) {
        page_has_picture_ = true;
        set_pinned(true);
    } else if (owner_ == owner) {
        // Shown again meanwhile, read before the file was there.
        show_for(owner_);
    }
}

void PinnedDrawings::unpin() {
    controls_.pin.menu.call("hide");
    if (!owner_ || !pinned_) return;
    // The file goes first: if that fails, the page and the flags stay as they were and the drawing
    // remains pinned.
    if (const models::Status removed = store_.remove(*owner_); !removed) {
        log_failure("Не удалось открепить рисунок", *owner_, removed.reason());
        page_.notify("Не удалось открепить рисунок", "negative");
        return;
    }
    page_.call_js(scripts::pinned_drawing_js, "give back", showing_, nullptr);
    // Set by hand, since "give back" bypasses show_picture; the next showing without a kept
    // drawing then has nothing to send.
    page_has_picture_ = false;
    set_pinned(false);
    page_.notify("Рисунок откреплён: он снова на листе");
}

void PinnedDrawings::remove() {
    controls_.pin.menu.call("hide");
    if (!owner_ || !pinned_) return;
    std::optional<lesson::KeptFile> kept = store_.keep_aside(*owner_);
    if (!kept) {
        page_.notify("Не удалось удалить рисунок", "negative");
        return;
    }
    ++showing_;
    show_picture(nullptr);
    // The offer carries the owner with the file, so the deletion can be taken back after something
    // else is shown.
    deletions_.offer("Рисунок удалён", {*owner_, std::move(*kept)});
}

// The file is put back whatever is shown now; the page is refreshed only if the drawing's owner is
// still the one shown.
void PinnedDrawings::take_back(const Deleted& deleted) {
    if (!lesson::put_back(deleted.file)) {
        page_.notify("Рисунок не возвращён", "negative");
        return;
    }
    if (owner_ == deleted.owner) show_for(owner_);
}

}  // namespace kestrova::ui
