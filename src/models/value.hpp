#pragma once
// The values an object stream carries: null, bool, int64, double, text, list,
// ordered mapping, set of texts, empty tuple, class reference and record.
// Containers are shared on copy, like the documents that hold them: a tree
// document and the catalogue record can point at one node list.
//
// A value takes 24 bytes. Short texts live inside it; longer ones share a block,
// usually the stream they were read from, so reading a catalogue copies no text.
#include <atomic>
#include <bit>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova::models {

// Deepest nesting of containers accepted from outside or written out. Real trees
// are a dozen levels deep; the limit keeps every walk's call depth bounded.
inline constexpr std::size_t max_nesting = 1000;

// ---- shared blocks

// A reference-counted block of bytes that texts point into. It also has room for the
// containers read from those bytes: while the room is open, they are cut from a few
// big chunks, and the chunks go back at once with the block, not one by one.
class TextBlock {
public:
    static TextBlock* copy_of(std::string_view bytes);
    static TextBlock* adopt(std::string&& bytes);

    // While the room is open only its reader can reach the block, so the count
    // needs no atomic operation.
    void retain() noexcept {
        if (open_) refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else refs_.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (open_) refs_.store(refs_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        else if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    [[nodiscard]] const char* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

    // The room is open only while one reader fills it; expected_bytes sizes its
    // first chunk. Once closed, it gives nothing more and containers that grow go
    // to the heap, so later edits cannot pile up in chunks that are never reused.
    void open_room(std::size_t expected_bytes) noexcept;
    void close_room() noexcept {
        open_ = false;
        limit_ = cursor_;
    }
    // Room for bytes at an 8-byte boundary, or nullptr: the room is closed or no
    // chunk can be had. Callers then take the heap.
    [[nodiscard]] void* take_room(std::size_t bytes) noexcept {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(limit_ - cursor_) >= bytes) {
            void* at = cursor_;
            cursor_ += bytes;
            return at;
        }
        return take_room_in_new_chunk(bytes);
    }
    // Whether p was cut from this block's room.
    [[nodiscard]] bool holds(const void* p) const noexcept;

private:
    struct Chunk {
        Chunk* next;
        std::uintptr_t end;
    };

    TextBlock() = default;
    ~TextBlock();
    void* take_room_in_new_chunk(std::size_t bytes) noexcept;

    std::atomic<std::uint32_t> refs_{1};
    bool open_ = false;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string owned_;
    Chunk* chunks_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t next_chunk_size_ = 0;
    std::size_t room_size_ = 0;
};

// Gives containers the room of a block while it is open and the heap otherwise; a
// container made without a block uses the heap alone. Each allocator keeps its block
// alive, since what it gave may be moved anywhere. A copy of a container goes to the
// heap, so it does not keep the original's block.
template <class T>
class BlockAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    BlockAllocator() noexcept = default;
    explicit BlockAllocator(TextBlock* block) noexcept : block_(block) {
        if (block_) block_->retain();
    }
    BlockAllocator(const BlockAllocator& other) noexcept : BlockAllocator(other.block_) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) noexcept : BlockAllocator(other.block()) {}  // NOLINT
    BlockAllocator& operator=(const BlockAllocator& other) noexcept {
        if (other.block_) other.block_->retain();
        if (block_) block_->release();
        block_ = other.block_;
        return *this;
    }
    ~BlockAllocator() {
        if (block_) block_->release();
    }

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 8);
        if (block_ && n <= SIZE_MAX / sizeof(T)) {
            if (void* room = block_->take_room(n * sizeof(T))) return static_cast<T*>(room);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        // The block's room is given back with the block.
        if (block_ && block_->holds(p)) return;
        std::allocator<T>().deallocate(p, n);
    }
    [[nodiscard]] BlockAllocator select_on_container_copy_construction() const noexcept { return {}; }
    [[nodiscard]] TextBlock* block() const noexcept { return block_; }

    template <class U>
    friend bool operator==(const BlockAllocator& a, const BlockAllocator<U>& b) noexcept {
        return a.block_ == b.block();
    }

private:
    TextBlock* block_ = nullptr;
};

// Immutable text. Up to 22 bytes inline; longer texts are a slice of a shared block.
class Text {
public:
    Text() noexcept { clear_inline(); }
    Text(std::string_view s) {  // NOLINT: texts convert freely
        if (s.size() <= inline_capacity) set_inline(s.data(), s.size());
        else set_copy(s);
    }
    Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
    Text(const char* s) : Text(std::string_view(s)) {}         // NOLINT
    // A slice of a block; the block gains a reference.
    static Text slice(TextBlock* block, const char* data, std::size_t size) { return Text(block, data, size); }

    // Copies and moves are on every path that builds or reads a value, so they stay
    // in line: three words, and a reference count for shared texts.
    Text(const Text& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        if (!is_inline()) shared().block->retain();
    }
    Text(Text&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.clear_inline();
    }
    Text& operator=(const Text& other) noexcept {
        if (this != &other) {
            if (!other.is_inline()) other.shared().block->retain();
            drop();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        }
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            drop();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.clear_inline();
        }
        return *this;
    }
    ~Text() { drop(); }

    [[nodiscard]] std::string_view view() const noexcept {
        return is_inline() ? std::string_view(bytes_, static_cast<unsigned char>(bytes_[tag_at]))
                           : std::string_view(shared().data, shared().size);
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] std::size_t size() const noexcept { return view().size(); }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    [[nodiscard]] bool starts_with(std::string_view p) const noexcept { return view().starts_with(p); }
    [[nodiscard]] bool starts_with(char c) const noexcept { return view().starts_with(c); }

    friend bool operator==(const Text& a, const Text& b) noexcept {
        // Inline texts are zero-padded, so their bytes compare as three words.
        if (a.is_inline() && b.is_inline()) return std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0;
        return a.view() == b.view();
    }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend auto operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }

    static constexpr std::size_t inline_capacity = 22;

private:
    friend class Value;
    static constexpr std::size_t tag_at = 23;
    static constexpr unsigned char shared_tag = 0xFF;

    // A shared text keeps its block, its start and its length in the first 20 bytes.
    struct Shared {
        TextBlock* block;
        const char* data;
        std::uint32_t size;
    };

    Text(TextBlock* block, const char* data, std::size_t size) {
        if (size <= inline_capacity) {
            set_inline(data, size);
        } else {
            block->retain();
            set_shared(block, data, size);
        }
    }

    [[nodiscard]] bool is_inline() const noexcept { return static_cast<unsigned char>(bytes_[tag_at]) != shared_tag; }
    [[nodiscard]] Shared shared() const noexcept {
        Shared s{};
        std::memcpy(&s.block, bytes_, 8);
        std::memcpy(&s.data, bytes_ + 8, 8);
        std::memcpy(&s.size, bytes_ + 16, 4);
        return s;
    }
    void set_shared(TextBlock* block, const char* data, std::size_t size) {
        if (size > UINT32_MAX) [[unlikely]]
            too_long(block);
        std::memcpy(bytes_, &block, 8);
        std::memcpy(bytes_ + 8, &data, 8);
        if constexpr (std::endian::native == std::endian::little) {
            // The length and the shared mark in one store.
            const std::uint64_t last = size | (std::uint64_t{shared_tag} << 56);
            std::memcpy(bytes_ + 16, &last, 8);
        } else {
            const auto size32 = static_cast<std::uint32_t>(size);
            std::memcpy(bytes_ + 16, &size32, 4);
            bytes_[tag_at] = static_cast<char>(shared_tag);
        }
    }
    [[noreturn]] static void too_long(TextBlock* block);
    void set_copy(std::string_view s);
    void clear_inline() noexcept {
        std::memset(bytes_, 0, sizeof bytes_);
    }
    // Zero padding, then fixed-size copies that overlap instead of a call to memcpy;
    // each writes only within the text's n bytes.
    void set_inline(const char* data, std::size_t n) noexcept {
        clear_inline();
        if (n >= 8) {
            std::memcpy(bytes_, data, 8);
            if (n > 16) std::memcpy(bytes_ + 8, data + 8, 8);
            std::memcpy(bytes_ + n - 8, data + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(bytes_, data, 4);
            std::memcpy(bytes_ + n - 4, data + n - 4, 4);
        } else if (n > 0) {
            bytes_[0] = data[0];
            bytes_[n / 2] = data[n / 2];
            bytes_[n - 1] = data[n - 1];
        }
        bytes_[tag_at] = static_cast<char>(n);
    }
    void drop() noexcept {
        if (!is_inline()) shared().block->release();
    }

    alignas(8) char bytes_[24];
};

// ---- containers

class Value;
class Mapping;
class TextSet;
struct Record;
using List = std::vector<Value, BlockAllocator<Value>>;

// A reference-counted box for a container; Shared<T> is its handle. A box cut from a
// block's room keeps that block.
template <class T>
struct Box {
    std::atomic<std::uint32_t> refs{1};
    TextBlock* block = nullptr;
    T value;
};

template <class T>
void free_box(Box<T>* box) noexcept {
    TextBlock* block = box->block;
    if (!block) {
        delete box;
        return;
    }
    box->~Box();
    block->release();
}

template <class T>
class Shared {
public:
    Shared() = default;
    static Shared make(T value = T()) { return Shared(new Box<T>{1, nullptr, std::move(value)}); }
    // A box in the block's room, its content made from args; on the heap when the
    // room is closed.
    template <class... Args>
    static Shared make_in(TextBlock* block, Args&&... args) {
        void* room = block->take_room(sizeof(Box<T>));
        if (!room) return Shared(new Box<T>{1, nullptr, T(std::forward<Args>(args)...)});
        auto* box = new (room) Box<T>{1, block, T(std::forward<Args>(args)...)};
        block->retain();
        return Shared(box);
    }
    Shared(const Shared& o) noexcept : box_(o.box_) { retain(); }
    Shared(Shared&& o) noexcept : box_(std::exchange(o.box_, nullptr)) {}
    Shared& operator=(Shared o) noexcept {
        std::swap(box_, o.box_);
        return *this;
    }
    ~Shared();

    T& operator*() const noexcept { return box_->value; }
    T* operator->() const noexcept { return &box_->value; }
    [[nodiscard]] T* get() const noexcept { return box_ ? &box_->value : nullptr; }
    [[nodiscard]] long use_count() const noexcept {
        return box_ ? static_cast<long>(box_->refs.load(std::memory_order_relaxed)) : 0;
    }
    explicit operator bool() const noexcept { return box_ != nullptr; }
    friend bool operator==(const Shared& a, const Shared& b) noexcept { return a.box_ == b.box_; }

private:
    friend class Value;
    explicit Shared(Box<T>* box) noexcept : box_(box) {}
    void retain() noexcept {
        if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Box<T>* box_ = nullptr;
};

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

// ---- the value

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
