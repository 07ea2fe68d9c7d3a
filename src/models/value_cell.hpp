#pragma once
// One value of any kind in 24 bytes: the kind tag, scalars in place, a text inline
// or shared, a container by its box. The containers themselves are in
// value_containers.hpp; include models/value.hpp for the whole value.
#include "models/block_allocator.hpp"
#include "models/shared_box.hpp"
#include "models/text.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::models {

// Deepest nesting of containers accepted from outside or written out. Real trees
// are a dozen levels deep; the limit keeps every walk's call depth bounded.
inline constexpr std::size_t max_nesting = 1000;

class Value;
class Mapping;
class TextSet;
struct Record;
using List = std::vector<Value, BlockAllocator<Value>>;

using ListPtr = Shared<List>;
using MappingPtr = Shared<Mapping>;
using TextSetPtr = Shared<TextSet>;
using RecordPtr = Shared<Record>;

ListPtr make_list();
ListPtr make_list(List items);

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

    Value() noexcept { set_tag(Kind::null); }
    Value(std::nullptr_t) noexcept : Value() {}  // NOLINT
    template <class T>
        requires std::same_as<T, bool>
    Value(T b) noexcept {  // NOLINT
        raw().b = b;
        set_tag(Kind::boolean);
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T i) noexcept {  // NOLINT
        raw().i = static_cast<std::int64_t>(i);
        set_tag(Kind::integer);
    }
    Value(double d) noexcept {  // NOLINT
        raw().d = d;
        set_tag(Kind::floating);
    }
    Value(Text t) noexcept { new (&text_) Text(std::move(t)); }                // NOLINT
    // A text that is a slice of a block, made in place (see Text::slice).
    Value(TextBlock* block, const char* data, std::size_t size) { new (&text_) Text(block, data, size); }
    Value(std::string_view s) { new (&text_) Text(s); }                        // NOLINT
    Value(const std::string& s) : Value(std::string_view(s)) {}                // NOLINT
    Value(const char* s) : Value(std::string_view(s)) {}                       // NOLINT
    Value(List l) : Value(make_list(std::move(l))) {}                          // NOLINT
    Value(Mapping m);                                                          // NOLINT
    Value(TextSet s);                                                          // NOLINT
    Value(Record r);                                                           // NOLINT
    Value(ListPtr p) noexcept { adopt(std::exchange(p.box_, nullptr), Kind::list); }       // NOLINT
    Value(MappingPtr p) noexcept { adopt(std::exchange(p.box_, nullptr), Kind::mapping); } // NOLINT
    Value(TextSetPtr p) noexcept { adopt(std::exchange(p.box_, nullptr), Kind::set); }     // NOLINT
    Value(RecordPtr p) noexcept { adopt(std::exchange(p.box_, nullptr), Kind::record); }   // NOLINT
    Value(EmptyTuple) noexcept { set_tag(Kind::empty_tuple); }                 // NOLINT
    Value(ClassName c) noexcept {                                              // NOLINT
        raw().c = c;
        set_tag(Kind::class_ref);
    }

    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
        other.set_tag(Kind::null);
    }
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    // Takes deep trees apart level by level, so no depth can exhaust the call stack.
    // Scalars and inline texts own nothing and need no call.
    ~Value() {
        if (static_cast<unsigned char>(text_.bytes_[Text::tag_at]) == Text::shared_tag) text_.drop();
        else if (owns_something()) release_box();
    }

    [[nodiscard]] Kind kind() const noexcept {
        const auto tag = static_cast<unsigned char>(text_.bytes_[Text::tag_at]);
        return tag < kind_base || tag == Text::shared_tag ? Kind::text : static_cast<Kind>(tag - kind_base);
    }
    [[nodiscard]] bool is_null() const noexcept { return kind() == Kind::null; }
    [[nodiscard]] bool is_bool() const noexcept { return kind() == Kind::boolean; }
    [[nodiscard]] bool is_int() const noexcept { return kind() == Kind::integer; }
    [[nodiscard]] bool is_double() const noexcept { return kind() == Kind::floating; }
    [[nodiscard]] bool is_text() const noexcept { return kind() == Kind::text; }
    [[nodiscard]] bool is_list() const noexcept { return kind() == Kind::list; }
    [[nodiscard]] bool is_mapping() const noexcept { return kind() == Kind::mapping; }
    [[nodiscard]] bool is_set() const noexcept { return kind() == Kind::set; }
    [[nodiscard]] bool is_record() const noexcept { return kind() == Kind::record; }
    [[nodiscard]] bool is_container() const noexcept {
        const Kind k = kind();
        return k == Kind::list || k == Kind::mapping || k == Kind::set || k == Kind::record;
    }

    // Accessors expect the kind they name; check it first.
    [[nodiscard]] bool as_bool() const noexcept { return raw().b; }
    [[nodiscard]] std::int64_t as_int() const noexcept { return raw().i; }
    [[nodiscard]] double as_double() const noexcept { return raw().d; }
    [[nodiscard]] std::string_view as_text() const noexcept { return text_.view(); }
    [[nodiscard]] const Text& text() const noexcept { return text_; }
    // Moves the text out, leaving null.
    [[nodiscard]] Text take_text() noexcept {
        Text t(std::move(text_));
        text_.~Text();
        set_tag(Kind::null);
        return t;
    }
    [[nodiscard]] ClassName as_class() const noexcept { return raw().c; }

    [[nodiscard]] List& list() const noexcept;
    [[nodiscard]] Mapping& mapping() const noexcept;
    [[nodiscard]] TextSet& set() const noexcept;
    [[nodiscard]] Record& record() const noexcept;
    [[nodiscard]] ListPtr list_ptr() const noexcept { return share<List>(); }
    [[nodiscard]] MappingPtr mapping_ptr() const noexcept { return share<Mapping>(); }
    [[nodiscard]] RecordPtr record_ptr() const noexcept { return share<Record>(); }
    // The same container, not merely an equal one.
    [[nodiscard]] bool same_container(const Value& other) const noexcept {
        return is_container() && kind() == other.kind() && raw().box == other.raw().box;
    }

    // Structural equality (containers by content, not identity).
    friend bool operator==(const Value& a, const Value& b);

private:
    static constexpr unsigned char kind_base = 0xE0;  // tags below are inline text lengths
    static_assert(Text::inline_capacity < kind_base);

    struct Raw {
        union {
            bool b;
            std::int64_t i;
            double d;
            ClassName c;
            void* box;
        };
    };
    Raw& raw() noexcept { return *reinterpret_cast<Raw*>(text_.bytes_); }
    [[nodiscard]] const Raw& raw() const noexcept { return *reinterpret_cast<const Raw*>(text_.bytes_); }
    void set_tag(Kind k) noexcept { text_.bytes_[Text::tag_at] = static_cast<char>(kind_base + static_cast<unsigned char>(k)); }

    template <class T>
    [[nodiscard]] Box<T>* box() const noexcept { return static_cast<Box<T>*>(raw().box); }
    template <class T>
    [[nodiscard]] Shared<T> share() const noexcept {
        Shared<T> s(box<T>());
        s.retain();
        return s;
    }
    void adopt(void* box, Kind k) noexcept {
        raw().box = box;
        set_tag(k);
    }
    [[nodiscard]] bool owns_something() const noexcept {
        const auto tag = static_cast<unsigned char>(text_.bytes_[Text::tag_at]);
        return tag == Text::shared_tag || (tag >= kind_base + static_cast<unsigned char>(Kind::list) &&
                                           tag != kind_base + static_cast<unsigned char>(Kind::empty_tuple) &&
                                           tag != kind_base + static_cast<unsigned char>(Kind::class_ref));
    }
    void retain() const noexcept;
    void destroy() noexcept;
    void release_box() noexcept;

    // For a text the whole storage is the Text (its last byte is the length or the
    // shared mark); other kinds use the first 8 bytes and a kind tag in the last.
    union {
        Text text_;
    };
};

static_assert(sizeof(Value) == 24);

std::string_view kind_name(Value::Kind kind);

}  // namespace kestrova::models
