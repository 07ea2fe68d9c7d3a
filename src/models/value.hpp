#pragma once
// The values an object stream carries: null, bool, int64, double, text, list,
// ordered mapping, set of texts, empty tuple, class reference and record.
// Containers are shared on copy, like the documents that hold them: a tree
// document and the catalogue record can point at one node list.
//
// A value takes 24 bytes. Short texts live inside it; longer ones share a block,
// usually the stream they were read from, so reading a catalogue copies no text.
//
// The parts: text_block.hpp (shared bytes and their room), block_allocator.hpp,
// text.hpp, shared_box.hpp (container boxes), value_cell.hpp (the value itself) and
// value_containers.hpp. This header ties them together; include it, not them.
#include "models/value_cell.hpp"
#include "models/value_containers.hpp"

#include <atomic>
#include <utility>

namespace kestrova::models {

template <class T>
Shared<T>::~Shared() {
    if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The last handle: hand the box to a value, which takes a deep tree apart
        // without recursion.
        box_->refs.store(1, std::memory_order_relaxed);
        Value last(Shared(std::exchange(box_, nullptr)));
    }
}

inline ListPtr make_list() { return ListPtr::make(); }
inline ListPtr make_list(List items) { return ListPtr::make(std::move(items)); }

// Empty containers in a block's room, for a reader filling it.
inline ListPtr make_list_in(TextBlock* block) { return ListPtr::make_in(block, BlockAllocator<Value>(block)); }
inline MappingPtr make_mapping_in(TextBlock* block) { return MappingPtr::make_in(block, block); }
inline RecordPtr make_record_in(TextBlock* block, ClassName name) {
    return RecordPtr::make_in(block, Record{name, Mapping(block), Mapping(block), false});
}

inline List& Value::list() const noexcept { return box<List>()->value; }
inline Mapping& Value::mapping() const noexcept { return box<Mapping>()->value; }
inline TextSet& Value::set() const noexcept { return box<TextSet>()->value; }
inline Record& Value::record() const noexcept { return box<Record>()->value; }

// A copy that shares nothing with the original.
Value deep_copy(const Value& value);

}  // namespace kestrova::models
