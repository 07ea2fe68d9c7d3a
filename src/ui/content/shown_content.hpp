#pragma once
// What the central area shows, told by the parts that show it (the product tree's
// navigator and the lesson viewer) and read by those that lay something over it:
// the drawing sheet goes over a frame, a picture, a paused video or the empty area,
// and a drawing kept for what is shown belongs to its owner.
#include "lesson/drawing_owner.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ui {

// The central view on screen; nothing when the area is empty (an empty folder, an item
// of no known kind, one that was deleted).
enum class ShownView { nothing, frame, picture, video, audio, note, cards };

// Where a shown item comes from.
enum class ShownTree { products, lesson };

struct Shown {
    ShownView view = ShownView::nothing;
    ShownTree tree = ShownTree::products;
    // The product node or lesson item shown; empty when nothing is.
    std::string id;
    bool operator==(const Shown&) const = default;
};

// Whose drawing a drawing over the area is, as the drawing store keeps it.
using DrawingOwner = lesson::DrawingOwner;

// The owner of a drawing over what is shown; none where the pen does not draw (a
// folder's cards, the audio player, a note's editor).
[[nodiscard]] std::optional<DrawingOwner> drawing_owner(const Shown& shown);

class ShownContent {
public:
    ShownContent() = default;
    ShownContent(const ShownContent&) = delete;
    ShownContent& operator=(const ShownContent&) = delete;

    // Called each time the central area changes; the listeners hear of a change only.
    void show(Shown shown);
    [[nodiscard]] const Shown& now() const { return shown_; }
    // Runs after every change, in the order added, with what is shown now.
    void on_change(std::function<void(const Shown&)> listener);

private:
    Shown shown_;
    std::vector<std::function<void(const Shown&)>> listeners_;
};

}  // namespace kestrova::ui
