#pragma once
// Drawings kept for what is shown: the pin button moves the sheet's drawing onto the
// resource, lesson item or blank board shown, into its file; from then on it is shown
// under the sheet whenever that is shown, read from its file each time. With a kept
// drawing shown the button offers to give it back to the sheet or to delete it (the
// deletion's toast can take it back). Only these three actions reach the server; the
// pen never does.
#include "lesson/drawing_store.hpp"
#include "state/run_settings.hpp"
#include "ui/drawing/drawing_controls.hpp"
#include "ui/shared/undo_offers.hpp"
#include "toolkit/page.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::ui {

class PinnedDrawings {
public:
    PinnedDrawings(toolkit::Page& page, const state::RunSettings& run, DrawingControls& controls);
    PinnedDrawings(const PinnedDrawings&) = delete;
    PinnedDrawings& operator=(const PinnedDrawings&) = delete;

    // What the page shows from now on (each change of what is shown comes here); none
    // where nothing can keep a drawing. Its kept drawing, if any, is read and shown; a
    // file that does not load is set aside.
    void show_for(std::optional<lesson::DrawingOwner> owner);

    [[nodiscard]] const std::optional<lesson::DrawingOwner>& shown_owner() const { return owner_; }
    // Whether a kept drawing is shown for it.
    [[nodiscard]] bool pinned() const { return pinned_; }

private:
    struct Deleted {
        lesson::DrawingOwner owner;
        lesson::KeptFile file;
    };

    boost::asio::awaitable<void> press();
    boost::asio::awaitable<void> pin();
    void unpin();
    void remove();
    void take_back(const Deleted& deleted);
    // The page shows this picture (none: no kept drawing) for the showing now.
    void show_picture(const std::string* picture);
    void set_pinned(bool pinned);

    toolkit::Page& page_;
    DrawingControls& controls_;
    lesson::DrawingStore store_;
    std::optional<lesson::DrawingOwner> owner_;
    bool pinned_ = false;
    bool page_has_picture_ = false;  // the page may hold or still be decoding one
    std::uint64_t showing_ = 0;      // counts the changes of what is shown
    bool pinning_ = false;           // a pin waits for the page's picture
    UndoOffers<Deleted> deletions_;
};

}  // namespace kestrova::ui
