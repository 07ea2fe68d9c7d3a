#pragma once
// The values an object stream carries: null, bool, int64, double, text, list,
// ordered mapping, set of texts, empty tuple, class reference and record.
// Containers are shared on copy, like the documents that hold them: a tree
// document and the catalogue record can point at one node list.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kestrova::models {

// Deepest nesting of containers accepted from outside or written out. Real trees
// are a dozen levels deep; the limit keeps every walk's call depth bounded.
inline constexpr std::size_t max_nesting = 1000;

class Value;
class Mapping;
class TextSet;
struct Record;

using List = std::vector<Value>;
using ListPtr = std::shared_ptr<List>;
using MappingPtr = std::shared_ptr<Mapping>;
using TextSetPtr = std::shared_ptr<TextSet>;
using RecordPtr = std::shared_ptr<Record>;

struct EmptyTuple {
    bool operator==(const EmptyTuple&) const = default;
};

// The two classes a stream may name, both of the module "models".
enum class ClassName : std::uint8_t { ProductData, Colors };

std::string_view class_name_text(ClassName name);
inline constexpr std::string_view class_module = "models";

class Value {
public:
    enum class Kind : std::uint8_t {
        null, boolean, integer, floating, text, list, mapping, set, empty_tuple, class_ref, record
    };

    Value() = default;
    Value(std::nullptr_t) {}  // NOLINT
    template <class T>
        requires std::same_as<T, bool>
    Value(T b) : v_(b) {}  // NOLINT
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T i) : v_(static_cast<std::int64_t>(i)) {}  // NOLINT
    Value(double d) : v_(d) {}                         // NOLINT
    Value(std::string s) : v_(std::move(s)) {}         // NOLINT
    Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT
    Value(const char* s) : v_(std::string(s)) {}       // NOLINT
    Value(List l);                                     // NOLINT
    Value(Mapping m);                                  // NOLINT
    Value(TextSet s);                                  // NOLINT
    Value(Record r);                                   // NOLINT
    Value(ListPtr l) : v_(std::move(l)) {}             // NOLINT
    Value(MappingPtr m) : v_(std::move(m)) {}          // NOLINT
    Value(TextSetPtr s) : v_(std::move(s)) {}          // NOLINT
    Value(RecordPtr r) : v_(std::move(r)) {}           // NOLINT
    Value(EmptyTuple t) : v_(t) {}                     // NOLINT
    Value(ClassName c) : v_(c) {}                      // NOLINT

    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    // Takes deep trees apart level by level, so no depth can exhaust the call stack.
    ~Value() {
        if (is_container()) release_children();
    }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(v_.index()); }
    [[nodiscard]] bool is_null() const { return kind() == Kind::null; }
    [[nodiscard]] bool is_bool() const { return kind() == Kind::boolean; }
    [[nodiscard]] bool is_int() const { return kind() == Kind::integer; }
    [[nodiscard]] bool is_double() const { return kind() == Kind::floating; }
    [[nodiscard]] bool is_text() const { return kind() == Kind::text; }
    [[nodiscard]] bool is_list() const { return kind() == Kind::list; }
    [[nodiscard]] bool is_mapping() const { return kind() == Kind::mapping; }
    [[nodiscard]] bool is_set() const { return kind() == Kind::set; }
    [[nodiscard]] bool is_record() const { return kind() == Kind::record; }
    [[nodiscard]] bool is_container() const {
        return is_list() || is_mapping() || is_set() || is_record();
    }

    [[nodiscard]] bool as_bool() const { return std::get<bool>(v_); }
    [[nodiscard]] std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    [[nodiscard]] double as_double() const { return std::get<double>(v_); }
    [[nodiscard]] const std::string& as_text() const { return std::get<std::string>(v_); }
    [[nodiscard]] std::string& as_text() { return std::get<std::string>(v_); }
    [[nodiscard]] ClassName as_class() const { return std::get<ClassName>(v_); }

    // Pointer to the text, or null when this is no text.
    [[nodiscard]] const std::string* text_if() const { return std::get_if<std::string>(&v_); }

    [[nodiscard]] List& list() const { return *std::get<ListPtr>(v_); }
    [[nodiscard]] Mapping& mapping() const { return *std::get<MappingPtr>(v_); }
    [[nodiscard]] TextSet& set() const { return *std::get<TextSetPtr>(v_); }
    [[nodiscard]] Record& record() const { return *std::get<RecordPtr>(v_); }
    [[nodiscard]] const ListPtr& list_ptr() const { return std::get<ListPtr>(v_); }
    [[nodiscard]] const MappingPtr& mapping_ptr() const { return std::get<MappingPtr>(v_); }
    [[nodiscard]] const RecordPtr& record_ptr() const { return std::get<RecordPtr>(v_); }

    // Structural equality (containers by content, not identity).
    friend bool operator==(const Value& a, const Value& b);

private:
    void release_children() noexcept;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, ListPtr, MappingPtr,
                 TextSetPtr, EmptyTuple, ClassName, RecordPtr>
        v_;
};

std::string_view kind_name(Value::Kind kind);

// Ordered text-keyed mapping. Setting a present key keeps its position; erasing keeps
// the order of the rest. Large mappings get a hash index so building one is linear.
class Mapping {
public:
    using Entry = std::pair<std::string, Value>;

    Mapping() = default;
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

    void set(std::string key, Value value);
    bool erase(std::string_view key);
    void clear();
    void reserve(std::size_t n) { entries_.reserve(n); }

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] Value& value_at(std::size_t i) { return entries_[i].second; }
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    friend bool operator==(const Mapping& a, const Mapping& b) { return a.entries_ == b.entries_; }

private:
    [[nodiscard]] std::ptrdiff_t position(std::string_view key) const;
    void rebuild_index();

    std::vector<Entry> entries_;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

// Distinct texts in the order first added.
class TextSet {
public:
    TextSet() = default;
    TextSet(std::initializer_list<std::string> items);
    TextSet(const TextSet& other);
    TextSet& operator=(const TextSet& other);
    TextSet(TextSet&&) noexcept = default;
    TextSet& operator=(TextSet&&) noexcept = default;
    ~TextSet() = default;

    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] bool contains(std::string_view item) const;
    bool add(std::string item);  // false when already present
    [[nodiscard]] const std::vector<std::string>& items() const { return items_; }

    friend bool operator==(const TextSet& a, const TextSet& b) { return a.items_ == b.items_; }

private:
    std::vector<std::string> items_;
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

// A copy that shares nothing with the original.
Value deep_copy(const Value& value);

}  // namespace kestrova::models
