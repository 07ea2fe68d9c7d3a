#include "ui/content/shown_content.hpp"

#include <utility>

namespace kestrova::ui {

std::optional<DrawingOwner> drawing_owner(const Shown& shown) {
    switch (shown.view) {
    case ShownView::nothing:
        return DrawingOwner{DrawingOwner::Kind::blank_board, {}};
    case ShownView::frame:
    case ShownView::picture:
    case ShownView::video:
        if (shown.id.empty()) return std::nullopt;
        if (shown.tree == ShownTree::lesson) return DrawingOwner{DrawingOwner::Kind::lesson_item, shown.id};
        // The product tree shows only resource pages in the frame.
        if (shown.view == ShownView::frame) return DrawingOwner{DrawingOwner::Kind::resource, shown.id};
        return std::nullopt;
    case ShownView::audio:
    case ShownView::note:
    case ShownView::cards:
        return std::nullopt;
    }
    return std::nullopt;
}

void ShownContent::show(Shown shown) {
    // The empty area is one and the same whichever tree left it empty.
    if (shown.view == ShownView::nothing) shown = Shown{};
    if (shown == shown_) return;
    shown_ = std::move(shown);
    // A listener may add another; the new one hears of the next change.
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) listeners_[i](shown_);
}

void ShownContent::on_change(std::function<void(const Shown&)> listener) { listeners_.push_back(std::move(listener)); }

}  // namespace kestrova::ui
