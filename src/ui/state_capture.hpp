#pragma once
// Capture and restore of a resource page's inner state around every change of the
// current node: the state is asked of the page just before it is left and handed
// back when the page for the same node reports that it has loaded. The states live
// in memory for the life of the process, in the resource map (product tree,
// bookmarks, folder cards) or the lesson map (lesson items).
#include "ui/main_page_elements.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>

namespace kestrova::ui {

// How long a capture waits for the page's answer.
inline constexpr std::chrono::milliseconds capture_limit{500};

// Captures the state of the node now current in the lesson tree (true) or the product
// tree (false) into its map. True when the page answered, whether or not anything was
// stored; false when nothing was asked or the asking failed.
boost::asio::awaitable<bool> serialize(MainPage& ui, bool is_lessons);

// Arranges the restore for the node now current in the chosen tree: true when a
// restore script was put in the page.
bool deserialize(MainPage& ui, bool is_lessons);

// Removes a restore still waiting for its page, before another node is loaded.
void drop_pending_restore(MainPage& ui);

}  // namespace kestrova::ui
