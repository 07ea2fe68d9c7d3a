#pragma once
// A search field over a tab's tree: its tool button shows the field above the tree,
// typing shows the hits in place of the tree (label, path, snippet with the matched
// words marked; best first, at most a page of them, "ещё" for more), ↓ and ↑ choose
// one, Enter or a click opens it, Escape leaves the search and shows the tree as it
// was. What is searched and how a hit opens is the tab's source.
#include "ui/search/search_source.hpp"
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace kestrova::ui {

// Hits shown at first and added by each "ещё"; no more than the most in all.
inline constexpr std::size_t search_hits_at_once = 50;
inline constexpr std::size_t search_hits_most = 500;

class SearchField {
public:
    // The field and its hits go just above tree, in tree's parent; button shows and
    // hides the field and is filled while it is shown.
    SearchField(toolkit::Page& page, toolkit::Element& tree, toolkit::Element& button, SearchSource source);
    SearchField(const SearchField&) = delete;
    SearchField& operator=(const SearchField&) = delete;

    void toggle();
    // Hides the field and its hits, empties it, shows the tree.
    void leave();
    // Every change of the field's text.
    void type(std::string text);
    // ↓ (+1) and ↑ (-1) through the hits and the "ещё" row; no wrapping round.
    void move(int step);
    // Enter: opens the chosen hit, or asks for more on the "ещё" row.
    boost::asio::awaitable<void> open_chosen();
    void show_more();

    [[nodiscard]] bool shown() const { return input_.visible(); }
    [[nodiscard]] const toolkit::Element& input() const { return input_; }
    // Holds the hits' list, the no-hits text and the suggestion; its "data-query" is the
    // text whose hits are shown.
    [[nodiscard]] const toolkit::Element& results() const { return results_; }

private:
    struct Row {
        toolkit::Element& item;
        toolkit::Element& label;
        toolkit::Element& path;
        toolkit::Element& snippet;
    };

    void ask();
    void answered(const std::string& typed, std::size_t wanted, search::SearchAnswer answer);
    void show(const std::string& typed, search::SearchAnswer answer);
    void show_searching(bool searching);
    Row& row(std::size_t index);
    void choose(std::size_t index);
    boost::asio::awaitable<void> open(std::size_t index);
    void watch_hint();

    toolkit::Page& page_;
    toolkit::Element& tree_;
    toolkit::Element& button_;
    SearchSource source_;
    toolkit::Element& input_;
    toolkit::Element& results_;
    toolkit::Element& list_;
    toolkit::Element& more_row_;
    toolkit::Element& nothing_;
    toolkit::Element& suggestion_;
    toolkit::Element& suggestion_link_;
    std::vector<Row> rows_;            // made as needed, reused; those past the hits hidden
    std::vector<std::string> ids_;     // of the hits shown
    bool more_ = false;
    std::size_t chosen_ = 0;           // ids_.size(): the "ещё" row
    std::string typed_;                // the field's text now
    std::size_t wanted_ = search_hits_at_once;
    bool asking_ = false;              // a query is under way
};

}  // namespace kestrova::ui
