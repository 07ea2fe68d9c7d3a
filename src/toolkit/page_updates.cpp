// The element tree's changes and their batching: what changed in a loop turn goes
// out as one update, and waits while the client is still taking in the last one.
// Bindings run first, so what they change goes in the same update.
#include "toolkit/page.hpp"
#include "http/server.hpp"
#include "toolkit/protocol.hpp"

#include <boost/asio/post.hpp>

#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrova::toolkit {

void Page::bind(std::function<Json()> source, std::function<void(const Json&)> apply) {
    root_->bind(std::move(source), std::move(apply));
}

void Page::add_binding(Element& owner, std::function<Json()> source, std::function<void(const Json&)> apply) {
    Json value = source();
    apply(value);
    bindings_.push_back({owner.id(), std::move(source), std::move(apply), std::move(value)});
}

void Page::run_bindings() {
    // An apply that sends a message flushes, which would come back here.
    if (running_bindings_) return;
    running_bindings_ = true;
    // By index: an apply may add bindings.
    // An apply may remove elements: their bindings are emptied here and go after the loop.
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (!bindings_[i].source) continue;
        Json value = bindings_[i].source();
        if (value == bindings_[i].applied) continue;
        bindings_[i].applied = value;
        const auto apply = bindings_[i].apply;
        apply(value);
    }
    running_bindings_ = false;
    if (bindings_dropped_) {
        bindings_dropped_ = false;
        std::erase_if(bindings_, [](const Binding& binding) { return !binding.source; });
    }
}

void Page::update() { flush_updates(); }

void Page::adopt(Element& element) {
    elements_.emplace(element.id(), &element);
    if (link_ != PageLink::building && link_ != PageLink::closed) unsent_.insert(element.id());
    mark_dirty(element);
}

void Page::release(std::unique_ptr<Element> subtree) {
    std::unordered_set<int> gone;
    std::vector<const Element*> pending{subtree.get()};
    while (!pending.empty()) {
        const Element* element = pending.back();
        pending.pop_back();
        elements_.erase(element->id());
        // One the client never saw needs no word to it: changes that wait for a slow
        // client stay as many as the elements it knows.
        if (unsent_.erase(element->id()) > 0) dirty_set_.erase(element->id());
        else removed_.push_back(element->id());
        gone.insert(element->id());
        if (Dialog* dialog = element->dialog()) dialog->abandon();
        for (const Element* child : element->children()) pending.push_back(child);
    }
    // What goes with the removed elements never runs again.
    for (auto& binding : bindings_) {
        if (!gone.contains(binding.owner)) continue;
        binding.source = nullptr;
        binding.apply = nullptr;
        bindings_dropped_ = true;
    }
    if (bindings_dropped_ && !running_bindings_) {
        bindings_dropped_ = false;
        std::erase_if(bindings_, [](const Binding& binding) { return !binding.source; });
    }
    if (dirty_.size() > 2 * dirty_set_.size() + 64)
        std::erase_if(dirty_, [this](int id) { return !dirty_set_.contains(id); });
    // A handler of the removed element may still be on the stack; it goes at the
    // end of this loop turn.
    graveyard_.push_back(std::move(subtree));
    schedule_end_of_turn();
}

void Page::mark_dirty(Element& element) {
    if (link_ == PageLink::building || link_ == PageLink::closed) return;
    if (dirty_set_.insert(element.id()).second) dirty_.push_back(element.id());
    schedule_end_of_turn();
}

void Page::schedule_end_of_turn() {
    if (turn_scheduled_) return;
    turn_scheduled_ = true;
    boost::asio::post(loop_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->end_of_turn();
    });
}

void Page::end_of_turn() {
    turn_scheduled_ = false;
    flush_updates(Flush::while_free);
    graveyard_.clear();
}

void Page::flush_updates(Flush when) {
    if (link_ == PageLink::building || link_ == PageLink::closed) {
        dirty_.clear();
        dirty_set_.clear();
        removed_.clear();
        unsent_.clear();
        return;
    }
    run_bindings();
    if (dirty_.empty() && removed_.empty()) return;
    // Until the client has taken in what went before, changes wait here and later
    // changes of the same elements join them: a storm of changes reaches a slow
    // client as the latest record of each element, not as a queue of stale ones.
    updates_held_ = when == Flush::while_free && (!socket_ || socket_->sending());
    if (updates_held_) return;
    unsent_.clear();
    Json records = Json::array();
    for (const int id : dirty_)
        if (const Element* element = find(id)) records.push_back(element->record());
    Json removed = Json::array();
    for (const int id : removed_)
        if (find(id) == nullptr) removed.push_back(id);
    dirty_.clear();
    dirty_set_.clear();
    removed_.clear();
    if (records.empty() && removed.empty()) return;
    enqueue(protocol::update(std::move(records), std::move(removed)));
}

}  // namespace kestrova::toolkit
