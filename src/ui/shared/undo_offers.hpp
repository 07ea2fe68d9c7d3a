#pragma once
// Changes that the toast telling of them can take back for a while: its "Отменить"
// takes the change back; once the toast has gone (or the page has), the change is
// made final. Each change is told apart by its number, which the toast's action sends.
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kestrova::ui {

// How long the toast offers "Отменить"; the change waits a little longer, so that a
// press in the toast's last moment still arrives in time.
inline constexpr std::chrono::milliseconds undo_shown_for{10000};
inline constexpr std::chrono::milliseconds undo_kept_for = undo_shown_for + std::chrono::milliseconds(1000);

template <class Change>
class UndoOffers {
public:
    // carrier: the element the toast's action raises its event on.
    UndoOffers(toolkit::Page& page, toolkit::Element& carrier, std::function<void(Change&)> take_back,
               std::function<void(Change&)> make_final)
        : page_(page), carrier_(carrier), take_back_(std::move(take_back)), make_final_(std::move(make_final)) {
        carrier.on("undo", [this](toolkit::EventArgs event) { undo(event.integer().value_or(0)); });
    }
    UndoOffers(const UndoOffers&) = delete;
    UndoOffers& operator=(const UndoOffers&) = delete;
    ~UndoOffers() {
        for (auto& [number, change] : open_) make_final_(change);
    }

    // Shows the toast with its "Отменить" and keeps the change until then.
    void offer(std::string text, Change change) {
        const std::int64_t number = ++offered_;
        open_.emplace(number, std::move(change));
        page_.notify(std::move(text), "positive", {"Отменить", carrier_, "undo", number}, undo_shown_for);
        page_.timer(undo_kept_for, [this, number] { finish(number); });
    }

private:
    void undo(std::int64_t number) {
        const auto found = open_.find(number);
        if (found == open_.end()) return;
        Change change = std::move(found->second);
        open_.erase(found);
        take_back_(change);
    }
    void finish(std::int64_t number) {
        const auto found = open_.find(number);
        if (found == open_.end()) return;
        make_final_(found->second);
        open_.erase(found);
    }

    toolkit::Page& page_;
    toolkit::Element& carrier_;
    std::function<void(Change&)> take_back_;
    std::function<void(Change&)> make_final_;
    std::map<std::int64_t, Change> open_;
    std::int64_t offered_ = 0;
};

}  // namespace kestrova::ui
