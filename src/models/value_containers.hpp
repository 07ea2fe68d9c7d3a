#pragma once
// The containers a value holds: the ordered mapping, the set of texts and the record.
#include "models/block_allocator.hpp"
#include "models/text.hpp"
#include "models/value_cell.hpp"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova::models {

// Ordered text-keyed mapping. Setting a present key keeps its position; erasing keeps
// the order of the rest. Large mappings get a hash index so building one is linear.
class Mapping {
public:
    using Entry = std::pair<Text, Value>;
    using Entries = std::vector<Entry, BlockAllocator<Entry>>;

    Mapping() = default;
    // Entries in the block's room while it is open.
    explicit Mapping(TextBlock* block) : entries_(BlockAllocator<Entry>(block)) {}
    Mapping(std::initializer_list<Entry> entries);
    Mapping(const Mapping& other);
    Mapping& operator=(const Mapping& other);
    Mapping(Mapping&&) noexcept = default;
    Mapping& operator=(Mapping&&) noexcept = default;
    ~Mapping() = default;

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] Value* find(std::string_view key);
    [[nodiscard]] const Value* find(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The value under key, or null when absent.
    [[nodiscard]] Value get(std::string_view key) const;

    void set(Text key, Value value) { set_taking(std::move(key), std::move(value)); }
    // The same, moving key and value straight from where they stand, as a reader
    // does from its stack. Small mappings, the tree nodes among them, are set in
    // line: a look along the few entries, then an append.
    void set_taking(Text&& key, Value&& value) {
        if (!index_) {
            for (Entry& e : entries_) {
                if (e.first == key) {
                    e.second = std::move(value);
                    return;
                }
            }
            if (entries_.size() < index_threshold) {
                entries_.emplace_back(std::move(key), std::move(value));
                return;
            }
        }
        set_indexed(std::move(key), std::move(value));
    }
    bool erase(std::string_view key);
    void clear();
    void reserve(std::size_t n) { entries_.reserve(n); }
    [[nodiscard]] std::size_t capacity() const { return entries_.capacity(); }

    [[nodiscard]] const Entries& entries() const { return entries_; }
    [[nodiscard]] Value& value_at(std::size_t i) { return entries_[i].second; }
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    friend bool operator==(const Mapping& a, const Mapping& b) { return a.entries_ == b.entries_; }

private:
    // Mappings larger than this get a hash index.
    static constexpr std::size_t index_threshold = 16;

    [[nodiscard]] std::ptrdiff_t position(std::string_view key) const;
    [[nodiscard]] std::ptrdiff_t position(const Text& key) const;
    void set_indexed(Text key, Value value);
    void rebuild_index();

    Entries entries_;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

// Distinct texts in the order first added.
class TextSet {
public:
    TextSet() = default;
    TextSet(std::initializer_list<std::string_view> items);
    TextSet(const TextSet& other);
    TextSet& operator=(const TextSet& other);
    TextSet(TextSet&&) noexcept = default;
    TextSet& operator=(TextSet&&) noexcept = default;
    ~TextSet() = default;

    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] bool contains(std::string_view item) const;
    bool add(Text item);  // false when already present
    [[nodiscard]] const std::vector<Text>& items() const { return items_; }

    friend bool operator==(const TextSet& a, const TextSet& b) { return a.items_ == b.items_; }

private:
    std::vector<Text> items_;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

// An object of one of the two classes: its field mapping and the further entries of
// its stored state, both kept in the order read.
struct Record {
    ClassName class_name = ClassName::ProductData;
    Mapping fields;
    Mapping extra_state;
    bool built = false;

    friend bool operator==(const Record& a, const Record& b) {
        return a.class_name == b.class_name && a.fields == b.fields &&
               a.extra_state == b.extra_state;
    }
};

}  // namespace kestrova::models
