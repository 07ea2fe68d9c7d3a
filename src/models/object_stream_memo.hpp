#pragma once
// The object stream reader's memo: what the stream stored to fetch again later.
#include "models/value.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::models::stream_reading {

// A stored text usually stands in the input itself; the memo then points there
// instead of holding a second copy of every text of the stream. Eight bytes each:
// what was stored and where its text stands (an offset into the input, or an index
// into the memo's own texts), so a memo of millions stays small.
struct MemoEntry {
    enum class Kind : std::uint8_t { other, input_text, owned_text, product_class, colors_class };
    std::uint32_t where_and_kind = 0;  // kind in the top three bits
    std::uint32_t size = 0;

    static MemoEntry make(Kind kind, std::size_t where = 0, std::size_t size = 0) {
        return {static_cast<std::uint32_t>(where) | (static_cast<std::uint32_t>(kind) << 29),
                static_cast<std::uint32_t>(size)};
    }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(where_and_kind >> 29); }
    [[nodiscard]] std::size_t where() const { return where_and_kind & ((1U << 29) - 1); }
};

class StreamMemo {
public:
    void reserve(std::size_t entries) { entries_.reserve(entries); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] MemoEntry operator[](std::size_t index) const { return entries_[index]; }

    // Anything but a text or a class reference: the memo keeps no trace of it but
    // its place, since fetching one is refused.
    void store_other() { entries_.push_back(MemoEntry{}); }
    void store_input_text(std::size_t offset, std::size_t size) {
        entries_.push_back(MemoEntry::make(MemoEntry::Kind::input_text, offset, size));
    }
    // A text that does not stand in the input, copied; false when no more can be
    // addressed.
    [[nodiscard]] bool store_owned_text(std::string_view text) {
        if (owned_texts_.size() >= (1U << 29)) return false;
        const MemoEntry entry = MemoEntry::make(MemoEntry::Kind::owned_text, owned_texts_.size(), text.size());
        owned_texts_.emplace_back(text);
        entries_.push_back(entry);
        return true;
    }
    void store_class(ClassName name) {
        entries_.push_back(MemoEntry::make(name == ClassName::ProductData ? MemoEntry::Kind::product_class
                                                                           : MemoEntry::Kind::colors_class));
    }
    [[nodiscard]] std::string_view owned_text(MemoEntry entry) const { return owned_texts_[entry.where()]; }

private:
    std::vector<MemoEntry> entries_;
    std::deque<std::string> owned_texts_;
};

}  // namespace kestrova::models::stream_reading
