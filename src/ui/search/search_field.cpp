/*
 * Runs a search box that takes the place of a tree while something is typed. Text from the input
 * goes through type to ask, which hands it to the source; the answer is posted back to the page,
 * checked against what is wanted by then, and drawn by show. The typed text, the number of hits
 * wanted and the chosen row are shared by these steps, and row numbers index both the drawn rows
 * and the ids behind them. Keys move the choice, and Enter or a click opens a hit or asks for
 * more.
 */
#include "ui/search/search_field.hpp"

#include "search/text_folding.hpp"
#include "ui/shared/tool_button.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kestrova::ui {
namespace {

using toolkit::Element;

// Matched words on a soft yellow that dark text reads well on; the chosen hit on a
// light blue, as Quasar marks a chosen item.
constexpr const char* search_css =
    ".search-results .search-match { background: #fff176; color: inherit; border-radius: 2px; padding: 0 1px; }"
    ".search-results .search-chosen { background: #e3f2fd; }"
    ".search-results .search-snippet { color: #424242; line-height: 1.35; }"
    ".search-results .search-suggestion { cursor: pointer; text-decoration: underline; }";

constexpr auto hint_check = std::chrono::milliseconds(250);

// The child's index among its siblings; it must have a parent.
std::size_t position_of(const Element& child) {
    const auto siblings = child.parent()->children();
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), &child) - siblings.begin());
}

Element& add_input(Element& parent) {
    auto& input = parent.add("q-input")
                      .props({{"modelValue", ""},
                              {"placeholder", "Поиск"},
                              {"dense", true},
                              {"outlined", true},
                              {"bgColor", "white"},
                              {"hint", ""}})
                      .classes("full-width q-mb-sm");
    input.add("q-icon").props({{"name", "search"}}).slot("prepend");
    return input.visible(false).made_at_first_show();
}

}  // namespace

SearchField::SearchField(toolkit::Page& page, Element& tree, Element& button, SearchSource source)
    : page_(page),
      tree_(tree),
      button_(button),
      source_(std::move(source)),
      input_(add_input(*tree.parent())),
      results_(tree.parent()->add("div").classes("search-results full-width").visible(false).made_at_first_show()),
      list_(results_.add("q-list").props({{"separator", true}}).classes("bg-white rounded-borders")),
      more_row_(list_.add("q-item").props({{"clickable", true}, {"activeClass", "search-chosen"}}).visible(false)),
      nothing_(results_.add("div").classes("q-pa-md text-grey-9").visible(false)),
      suggestion_(results_.add("div").classes("q-px-md q-pb-md text-grey-9").visible(false)),
      suggestion_link_(suggestion_.add("span").classes("search-suggestion text-primary")) {
    page_.add_css(search_css);
    Element& panel = *tree.parent();
    // Both were added at the panel's end. With the tree at 2, the input moves to 2 and pushes the
    // tree to 3, then the results move to 3, so the position has to be read afresh for the second
    // move.
    panel.move_child(input_, position_of(tree));
    panel.move_child(results_, position_of(tree));
    // Lets the script in move find this field's own results when the page holds several search
    // fields.
    results_.prop("data-search", results_.id());
    more_row_.add("q-item-section").add("q-item-label").classes("text-primary text-center").text("ещё");
    more_row_.on("click", [this] { show_more(); });
    suggestion_.add("span").text("Возможно, вы искали: ");
    // The link was made with the members, so this lead-in text comes after it until moved to the
    // front.
    suggestion_.move_child(*suggestion_.children().back(), 0);
    suggestion_link_.on("click", [this] {
        std::string text = suggestion_link_.text();
        input_.prop("modelValue", text);
        type(std::move(text));
    });

    button_.on("click", [this] { toggle(); });
    input_.on("update:modelValue", [this](toolkit::EventArgs event) { type(event.text()); });
    input_.on("keydown.down.prevent", [this] { move(+1); });
    input_.on("keydown.up.prevent", [this] { move(-1); });
    input_.on("keydown.enter.prevent", [this]() { return open_chosen(); });
    input_.on("keydown.esc", [this] { leave(); });
    input_.bind([this] { return toolkit::Json(source_.hint ? source_.hint() : std::string()); },
                [this](const toolkit::Json& hint) {
                    input_.prop("hint", hint);
                    // ask refuses while a hint is set, so text typed in that time is sent here
                    // once the hint has gone.
                    if (toolkit::text_of(hint).empty() && !typed_.empty()) ask();
                });
    watch_hint();
}

// The source's hint changes on the loop, not through this page: while it is set, a
// timer lets the page read it again.
void SearchField::watch_hint() {
    // Each run sets the next one; the first empty hint ends the chain.
    if (!source_.hint || source_.hint().empty()) return;
    page_.timer(hint_check, [this] { watch_hint(); });
}

void SearchField::toggle() {
    if (shown()) {
        leave();
        return;
    }
    show_pressed(button_, true);
    input_.visible(true);
    input_.call("focus");
}

void SearchField::leave() {
    show_pressed(button_, false);
    input_.visible(false).prop("modelValue", "");
    // Forgetting the text brings the tree back and makes an answer still under way count as
    // outdated.
    type("");
}

void SearchField::type(std::string text) {
    typed_ = std::move(text);
    // New text starts again with the first batch of hits and the top row.
    wanted_ = search_hits_at_once;
    chosen_ = 0;
    // Text that cleans to nothing counts as nothing typed: the tree is shown and no query is sent.
    if (search::cleaned_query(typed_, search::SearchLimits{}.max_query_bytes).empty()) {
        typed_.clear();
        show_searching(false);
        return;
    }
    show_searching(true);
    ask();
}

void SearchField::show_searching(bool searching) {
    tree_.visible(!searching);
    results_.visible(searching);
    if (!searching) results_.prop("data-query", "");
}

// One query at a time: what is typed meanwhile is asked when the answer comes.
void SearchField::ask() {
    // With "ab" under way, typing "abc" and then "abcd" sends nothing here; when the answer to
    // "ab" arrives, only "abcd" is asked.
    if (asking_ || typed_.empty() || !source_.run) return;
    if (source_.hint && !source_.hint().empty()) return;
    // Set before the source runs, since a source may answer within the call itself.
    asking_ = true;
    const toolkit::PagePoster poster = page_.poster();
    // The text and the count asked for travel with the answer, so it can be matched against the
    // field's state when it arrives.
    source_.run(typed_, wanted_, [this, poster, typed = typed_, wanted = wanted_](search::SearchAnswer answer) {
        poster.post([this, typed, wanted, answer = std::move(answer)]() mutable {
            answered(typed, wanted, std::move(answer));
        });
    });
}

void SearchField::answered(const std::string& typed, std::size_t wanted, search::SearchAnswer answer) {
    asking_ = false;
    // An outdated answer is not drawn. The count is compared too, because show_more raises it for
    // the same text; ask then sends the current query, or nothing if the text was cleared.
    if (typed != typed_ || wanted != wanted_) {
        ask();
        return;
    }
    show(typed, std::move(answer));
}

// Rows are made when first needed and then reused, being hidden instead of removed when an answer
// has fewer hits.
SearchField::Row& SearchField::row(std::size_t index) {
    while (rows_.size() <= index) {
        auto& item = list_.add("q-item").props({{"clickable", true}, {"activeClass", "search-chosen"}});
        // Keeps the "more" row last: it starts at 0, the first hit row takes 0 and pushes it to 1,
        // and so on.
        list_.move_child(item, rows_.size());
        auto& section = item.add("q-item-section");
        auto& label = section.add("q-item-label").classes("text-weight-medium");
        auto& path = section.add("q-item-label").props({{"caption", true}});
        auto& snippet = section.add("q-item-label").classes("search-snippet text-body2");
        // The handler keeps the row's position, not an id, because the same row shows different
        // hits over time; open looks the id up in ids_.
        item.on("click", [this, at = rows_.size()]() { return open(at); });
        rows_.push_back({item, label, path, snippet});
    }
    return rows_[index];
}

void SearchField::show(const std::string& typed, search::SearchAnswer answer) {
    ids_.clear();
    for (search::SearchHit& hit : answer.hits) {
        const std::optional<HitTitle> title = source_.describe ? source_.describe(hit.id) : HitTitle{hit.id, ""};
        // A hit without a title is skipped and takes no row. Hits a, x, b with x unknown fill rows
        // 0 and 1, so ids_ and the visible rows stay in step.
        if (!title) continue;
        Row& shown = row(ids_.size());
        shown.item.visible(true);
        shown.label.text(title->label);
        shown.path.text(title->path).visible(!title->path.empty());
        shown.snippet.clear();
        for (search::SnippetPart& part : hit.snippet) {
            auto& piece = shown.snippet.add("span").text(std::move(part.text));
            if (part.matched) piece.classes("search-match");
        }
        ids_.push_back(std::move(hit.id));
    }
    for (std::size_t index = ids_.size(); index < rows_.size(); ++index) rows_[index].item.visible(false);
    // Once the largest allowed count has been asked for, the row is not offered, even if the
    // source has more.
    more_ = answer.more && wanted_ < search_hits_most;
    more_row_.visible(more_);
    list_.visible(!ids_.empty());
    // The text only while it is shown: the tree's own no-results text is the same.
    nothing_.visible(ids_.empty()).text(ids_.empty() ? "Ни чего такого нет" : "");
    suggestion_link_.text(answer.suggestion);
    suggestion_.visible(ids_.empty() && !answer.suggestion.empty());
    // The choice is kept where it can be. If the "more" row was chosen below 10 hits, at index 10,
    // the first newly added hit takes that index and becomes the choice; if there are fewer rows
    // now, the last one does.
    choose(std::min(chosen_, ids_.empty() ? 0 : ids_.size() - 1));
    // Set after the rows are drawn, so the attribute names the query the visible results belong
    // to.
    results_.prop("data-query", typed);
}

// Only the rows whose look changes are sent again.
void SearchField::choose(std::size_t index) {
    chosen_ = index;
    const auto mark = [](Element& item, bool active) {
        if (toolkit::flag_of(item.prop("active")) != active) item.prop("active", active);
    };
    // Hidden leftover rows lie past the end of ids_ and are never marked.
    for (std::size_t at = 0; at < rows_.size(); ++at) mark(rows_[at].item, at == chosen_ && at < ids_.size());
    mark(more_row_, more_ && chosen_ == ids_.size());
}

void SearchField::move(int step) {
    if (!results_.visible()) return;
    // The "more" row counts as one place after the hits: with 3 hits the last index is 3 when it
    // is shown and 2 when it is not.
    const std::size_t last = more_ ? ids_.size() : (ids_.empty() ? 0 : ids_.size() - 1);
    if (step < 0 && chosen_ == 0) return;
    if (step > 0 && chosen_ >= last) return;
    choose(step > 0 ? chosen_ + 1 : chosen_ - 1);
    page_.run_js("document.querySelector('[data-search=\"" + std::to_string(results_.id()) +
                 "\"] .search-chosen')?.scrollIntoView({block: 'nearest'})");
}

boost::asio::awaitable<void> SearchField::open_chosen() {
    if (!results_.visible()) co_return;
    if (more_ && chosen_ == ids_.size()) {
        show_more();
        co_return;
    }
    co_await open(chosen_);
}

boost::asio::awaitable<void> SearchField::open(std::size_t index) {
    // Also stops Enter on an empty result, where the chosen index is 0 but there is no id.
    if (index >= ids_.size() || !source_.open) co_return;
    choose(index);
    co_await source_.open(ids_[index], typed_);
}

void SearchField::show_more() {
    if (!more_) return;
    // The larger count is asked for from the beginning and the answer redraws the whole list. If a
    // query is still under way, answered sees the changed count and asks again.
    wanted_ = std::min(wanted_ + search_hits_at_once, search_hits_most);
    ask();
}

}  // namespace kestrova::ui
