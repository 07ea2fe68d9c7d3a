#pragma once
// What a search field searches: one tab's index and how that tab shows and opens
// what it found. The field knows nothing of trees or pages; each tab gives it a
// source (the product tab its resource pages, the lesson tab its items).
#include "search/search_query.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::ui {

// How a hit is shown above its snippet.
struct HitTitle {
    std::string label;
    std::string path;  // the topics above it, "Механика › Скорость"; may be empty
};

struct SearchSource {
    // Empty once the source can search; until then the field's hint ("Поиск готовится: 40%").
    std::function<std::string()> hint;
    // Runs the query off the loop. answered may be called on any thread, once; the
    // field brings the answer to its page's loop.
    using Answered = std::function<void(search::SearchAnswer)>;
    std::function<void(std::string typed, std::size_t max_hits, Answered answered)> run;
    // On the loop: a hit's label and path, or none for an id the tab no longer holds
    // (that hit is left out).
    std::function<std::optional<HitTitle>(const std::string& id)> describe;
    // On the loop: opens a hit as a click on it in the tab's tree would; typed is the
    // query, for marking the matched words in what is opened.
    std::function<boost::asio::awaitable<void>(std::string id, std::string typed)> open;
};

}  // namespace kestrova::ui
