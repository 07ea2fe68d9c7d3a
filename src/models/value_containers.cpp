/*
 * Implements the insertion-ordered mapping and the set of texts. Both keep their items in a vector
 * and search it in turn while small; past a threshold they add a hash index from text to vector
 * position. Once an index exists, lookups trust it alone, so every change to the vector must keep
 * its positions in step.
 */
#include "models/value.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace kestrova::models {

namespace {
constexpr std::size_t set_index_threshold = 16;  // as for mappings
}

// ---- Mapping

Mapping::Mapping(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

// The index is rebuilt from the copied entries; a source without one gives a copy that scans.
Mapping::Mapping(const Mapping& other) : entries_(other.entries_) {
    if (other.index_) rebuild_index();
}

Mapping& Mapping::operator=(const Mapping& other) {
    if (this != &other) {
        entries_ = other.entries_;
        // The old index describes the replaced entries and must go even when other has none.
        index_.reset();
        if (other.index_) rebuild_index();
    }
    return *this;
}

std::ptrdiff_t Mapping::position(std::string_view key) const {
    if (index_) {
        // The index is keyed by std::string, so an indexed lookup builds a temporary string.
        auto it = index_->find(std::string(key));
        return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::ptrdiff_t Mapping::position(const Text& key) const {
    if (index_) return position(key.view());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The pointer leads into the entry vector, so adding or erasing entries can invalidate it.
Value* Mapping::find(std::string_view key) {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

const Value* Mapping::find(std::string_view key) const {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

// A missing key and a stored null look alike here; find tells them apart.
Value Mapping::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value{};
}

void Mapping::set_indexed(Text key, Value value) {
    if (auto i = position(key); i >= 0) {
        // An existing key keeps its place in the order; only its value changes.
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    // Must come before the append: the current size is the new entry's position, and key is moved
    // from on the next line.
    if (index_) index_->emplace(key.str(), entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_ && entries_.size() > index_threshold) rebuild_index();
}

bool Mapping::erase(std::string_view key) {
    auto i = position(key);
    if (i < 0) return false;
    entries_.erase(entries_.begin() + i);
    // Entries after the erased one have moved down by one, so their indexed positions are stale.
    if (index_) rebuild_index();
    return true;
}

void Mapping::clear() {
    entries_.clear();
    index_.reset();
}

void Mapping::rebuild_index() {
    index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    index_->reserve(entries_.size() * 2);
    // Were a key to occur twice, emplace would keep the first position, the one a scan finds.
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first.str(), i);
}

// ---- TextSet

TextSet::TextSet(std::initializer_list<std::string_view> items) {
    for (auto s : items) add(Text(s));
}

TextSet::TextSet(const TextSet& other) : items_(other.items_) {
    if (other.index_) {
        // The index holds its own strings and positions, not pointers into items_, so it can be
        // copied as it is.
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
    }
}

TextSet& TextSet::operator=(const TextSet& other) {
    // The copy is complete before this set changes, so a failed allocation leaves the old items.
    if (this != &other) *this = TextSet(other);
    return *this;
}

bool TextSet::contains(std::string_view item) const {
    if (index_) return index_->contains(std::string(item));
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

bool TextSet::add(Text item) {
    if (contains(item)) return false;
    if (index_) index_->emplace(item.str(), items_.size());
    items_.push_back(std::move(item));
    // The 17th item builds the index, over positions 0 to 16; later ones are added to it above.
    if (!index_ && items_.size() > set_index_threshold) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < items_.size(); ++i) index_->emplace(items_[i].str(), i);
    }
    return true;
}

}  // namespace kestrova::models
