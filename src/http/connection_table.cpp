/*
 * Keeps connections in a list in order of arrival, with two counters beside it. Closing takes two
 * steps: forget() marks an entry and takes it out of the counters at once, but the entry stays
 * listed until its session calls remove(). The streams are borrowed, so an entry must be removed
 * before its stream is destroyed.
 */
#include "http/connection_table.hpp"

namespace kestrova::http {

bool ConnectionTable::make_room(std::size_t others_in_use) {
    // With a before_first limit of 0 the condition holds even when nothing is left to close; the
    // break ends the loop then.
    while (before_first_ >= limits_.before_first)
        if (!close_oldest_waiting(true)) break;
    while (open_ + others_in_use >= limits_.total)
        if (!close_oldest_waiting(false)) return false;
    return true;
}

ConnectionTable::Id ConnectionTable::add(beast::tcp_stream& stream) {
    entries_.push_back({&stream});
    ++open_;
    ++before_first_;
    return std::prev(entries_.end());
}

void ConnectionTable::remove(Id id) {
    // An entry the table has closed itself has left the counters already; counting it out twice
    // would wrap them below zero.
    if (!id->closing) forget(*id);
    entries_.erase(id);
}

void ConnectionTable::set_waiting(Id id, bool waiting) {
    auto& entry = *id;
    if (entry.closing || entry.waiting == waiting) return;
    // Entries start out waiting, so an unserved one gets here only when waiting turns false.
    if (!entry.served) {
        // The first request's head has arrived.
        --before_first_;
        entry.served = true;
    }
    entry.waiting = waiting;
}

void ConnectionTable::close_all() {
    for (auto& entry : entries_) {
        if (entry.closing) continue;
        forget(entry);
        entry.stream->close();
    }
}

bool ConnectionTable::close_oldest_waiting(bool before_first_only) {
    for (auto& entry : entries_) {
        if (entry.closing || !entry.waiting || (before_first_only && entry.served)) continue;
        forget(entry);
        entry.stream->close();
        return true;
    }
    return false;
}

void ConnectionTable::forget(Entry& entry) {
    entry.closing = true;
    --open_;
    if (entry.waiting && !entry.served) --before_first_;
}

}  // namespace kestrova::http
