/*
 * Carries out the storage and sharing behind values: a block hands out room from chunks, copies of
 * a value share one counted box, and the last release frees it. Destruction recurses for shallow
 * nesting and switches to a per-thread work list for deep nesting. Mappings and text sets keep
 * their entries in a vector, in order, and add a hash index of positions once they outgrow a
 * linear search. Any change that shifts positions must therefore renew the index.
 */
#include "models/value.hpp"
#include "models/huge_pages.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace kestrova::models {

namespace {
constexpr std::size_t set_index_threshold = 16;  // as for mappings
// A block's first chunk is never smaller, however little the reader expects; a
// request bigger than the largest goes to the heap.
constexpr std::size_t min_chunk_size = 4096;
constexpr std::size_t max_room_request = std::size_t(1) << 32;
// Caps the planned size only; a single larger request still gets a chunk of its own size.
constexpr std::size_t max_chunk_size = std::size_t(8) << 20;
}

std::string_view class_name_text(ClassName name) {
    return name == ClassName::ProductData ? "ProductData" : "Colors";
}

std::string_view kind_name(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return "логическое";
    case Value::Kind::integer: return "целое";
    case Value::Kind::floating: return "дробное";
    case Value::Kind::text: return "текст";
    case Value::Kind::list: return "список";
    case Value::Kind::mapping: return "словарь";
    case Value::Kind::set: return "множество";
    case Value::Kind::empty_tuple: return "пустой кортеж";
    case Value::Kind::class_ref: return "ссылка на класс";
    case Value::Kind::record: return "запись";
    }
    return "?";
}

// ---- TextBlock

TextBlock* TextBlock::copy_of(std::string_view bytes) { return adopt(std::string(bytes)); }

// The pointer is taken after the move, because a short string keeps its bytes inside the string
// object and they change address with it. The caller owns the block's first reference.
TextBlock* TextBlock::adopt(std::string&& bytes) {
    auto* block = new TextBlock();
    block->owned_ = std::move(bytes);
    block->data_ = block->owned_.data();
    block->size_ = block->owned_.size();
    return block;
}

// The exchange reads next before the chunk that holds it is freed. Nothing inside the chunks is
// destroyed here: boxes and allocators using the room hold references to the block, so they are
// gone by now.
TextBlock::~TextBlock() {
    while (chunks_) ::operator delete(std::exchange(chunks_, chunks_->next));
}

// No memory is taken yet; the first request that does not fit makes the chunk.
void TextBlock::open_room(std::size_t expected_bytes) noexcept {
    open_ = true;
    next_chunk_size_ = std::max(expected_bytes, min_chunk_size);
}

// Reached when the current chunk has too little left, and its remainder is then abandoned. After
// close_room the cursor equals the limit, so requests above zero bytes arrive here and get
// nullptr.
void* TextBlock::take_room_in_new_chunk(std::size_t bytes) noexcept {
    if (!open_ || bytes > max_room_request) return nullptr;
    // Each later chunk half as big as all before it, so no more than a third of the
    // room stands unused; none above a size the heap keeps for reuse, since memory
    // mapped afresh for each big chunk is faulted in afresh too.
    const std::size_t size = std::max(bytes, std::min(next_chunk_size_, max_chunk_size));
    void* memory = ::operator new(sizeof(Chunk) + size, std::nothrow);
    if (!memory) return nullptr;
    advise_huge_pages(memory, sizeof(Chunk) + size);
    // The header stands at the front of its own chunk, and end lets holds test an address without
    // knowing the chunk's size.
    auto* chunk = new (memory) Chunk{chunks_, reinterpret_cast<std::uintptr_t>(memory) + sizeof(Chunk) + size};
    chunks_ = chunk;
    cursor_ = static_cast<char*>(memory) + sizeof(Chunk);
    limit_ = cursor_ + size;
    room_size_ += size;
    // With 64 KiB expected, the first chunk is 64 KiB, the next 32 KiB, and the one after 48 KiB,
    // half of the 96 KiB so far.
    next_chunk_size_ = std::max(room_size_ / 2, min_chunk_size);
    void* at = cursor_;
    cursor_ += bytes;
    return at;
}

// Walks all chunks, newest first, on integer addresses, since pointers into separate allocations
// have no dependable order. Deallocation relies on this to keep room memory away from the heap.
bool TextBlock::holds(const void* p) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (const Chunk* c = chunks_; c; c = c->next)
        if (at > reinterpret_cast<std::uintptr_t>(c) && at < c->end) return true;
    return false;
}

// ---- Text

void Text::set_copy(std::string_view s) {
    // The new block's single reference passes to this text, so there is no retain here.
    TextBlock* block = TextBlock::copy_of(s);
    set_shared(block, block->data(), block->size());
}

// Gives back the reference meant for the text being built: its constructor is about to throw, so
// its destructor will not run.
void Text::too_long(TextBlock* block) {
    block->release();
    throw std::length_error("текст длиннее 4 ГиБ");
}

// ---- Value: construction, copies, destruction

Value::Value(Mapping m) : Value(MappingPtr::make(std::move(m))) {}
Value::Value(TextSet s) : Value(TextSetPtr::make(std::move(s))) {}
Value::Value(Record r) : Value(RecordPtr::make(std::move(r))) {}

// Relaxed order is enough, as the caller's existing reference keeps the box alive meanwhile. Texts
// are not counted here; the copy constructor leaves them to Text.
void Value::retain() const noexcept {
    switch (kind()) {
    case Kind::list: box<List>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::mapping: box<Mapping>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::set: box<TextSet>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::record: box<Record>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
    }
}

Value::Value(const Value& other) noexcept {
    if (other.is_text()) {
        new (&text_) Text(other.text_);
        return;
    }
    // The bytes bring the tag and box pointer along, and retain reads both, so it must come
    // second.
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    retain();
}

Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        // The copy holds its own reference before the old content goes, which matters when other
        // lives inside that content.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // other may live inside what this value holds (v = std::move(v.list()[0])),
        // so take it out before letting go of the old content.
        Value taken(std::move(other));
        destroy();
        std::memcpy(static_cast<void*>(this), &taken, sizeof(Value));
        // This value now owns what taken held; without the null tag, taken's destructor would
        // release it a second time.
        taken.set_tag(Kind::null);
    }
    return *this;
}

void Value::destroy() noexcept {
    if (is_text()) {
        text_.~Text();
        set_tag(Kind::null);
    } else if (is_container()) {
        release_box();
    }
}

namespace {

// Containers up to this deep inside the one being destroyed go by their own
// destructors within the call; below that, children wait in a work list that the
// outermost such destruction empties one value at a time, each adding its own
// children, so no depth can exhaust the call stack.
constexpr unsigned nested_destruction_limit = 64;
// Both are per thread, so destructions on different threads never mix. A non-null pending means
// that a work list is being emptied further up this thread's call stack.
thread_local unsigned destruction_depth = 0;
thread_local std::vector<Value>* pending = nullptr;

// A count of one is ours alone, and nobody else can raise it: no atomic change.
template <class T>
bool last_reference(Box<T>* box) {
    return box->refs.load(std::memory_order_acquire) == 1 || box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// Moved-out children turn null, so the list's own destructor no longer descends into them. From
// [1, "a", [2]] only the inner list is taken.
void take_children(List& list, std::vector<Value>& out) {
    for (Value& child : list)
        if (child.is_container()) out.push_back(std::move(child));
}

void take_children(Mapping& mapping, std::vector<Value>& out) {
    for (std::size_t i = 0; i < mapping.size(); ++i)
        if (mapping.value_at(i).is_container()) out.push_back(std::move(mapping.value_at(i)));
}

void take_children(Record& record, std::vector<Value>& out) {
    take_children(record.fields, out);
    take_children(record.extra_state, out);
}

void take_children(TextSet&, std::vector<Value>&) {}

// Freeing the box runs its children's destructors, which come back to release_box_of one level
// deeper.
template <class T>
void release_in_call(void* b) noexcept {
    if (auto* box = static_cast<Box<T>*>(b); last_reference(box)) free_box(box);
}

template <class T>
void release_to_pending(void* b) noexcept {
    auto* box = static_cast<Box<T>*>(b);
    // Children may be taken only with the last reference; otherwise other holders still need them.
    if (!last_reference(box)) return;
    try {
        take_children(box->value, *pending);
    } catch (const std::bad_alloc&) {
        // No room in the work list: the rest goes by ordinary destruction.
    }
    free_box(box);
}

// In a chain of 65 nested containers the first 64 are freed by recursion; the 65th finds the depth
// at 64 and starts the work list. Until that list is empty, every container released on this
// thread adds its children to it.
template <class T>
void release_box_of(void* b) noexcept {
    if (!pending && destruction_depth < nested_destruction_limit) {
        ++destruction_depth;
        release_in_call<T>(b);
        --destruction_depth;
        return;
    }
    const bool outermost = pending == nullptr;
    std::vector<Value> local;
    if (outermost) pending = &local;
    release_to_pending<T>(b);
    if (!outermost) return;
    while (!local.empty()) {
        // Moved out and popped first, because next dies at the end of this pass and its children
        // are then pushed onto the same list.
        Value next = std::move(local.back());
        local.pop_back();
    }
    pending = nullptr;
}

}  // namespace

void Value::release_box() noexcept {
    const Kind k = kind();
    void* b = raw().box;
    // The value turns null before its box is let go, so a later destruction of it releases
    // nothing.
    set_tag(Kind::null);
    switch (k) {
    case Kind::list: release_box_of<List>(b); break;
    case Kind::mapping: release_box_of<Mapping>(b); break;
    case Kind::set: release_box_of<TextSet>(b); break;
    case Kind::record: release_box_of<Record>(b); break;
    default: break;
    }
}

bool operator==(const Value& a, const Value& b) {
    // Kinds are never converted: integer 1 differs from floating 1.0. Lists, mappings and sets
    // also compare in order, so the sets {a, b} and {b, a} differ.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::null:
    case Value::Kind::empty_tuple: return true;
    case Value::Kind::boolean: return a.as_bool() == b.as_bool();
    case Value::Kind::integer: return a.as_int() == b.as_int();
    case Value::Kind::floating: return a.as_double() == b.as_double();
    case Value::Kind::text: return a.as_text() == b.as_text();
    case Value::Kind::class_ref: return a.as_class() == b.as_class();
    case Value::Kind::list: return a.same_container(b) || a.list() == b.list();
    case Value::Kind::mapping: return a.same_container(b) || a.mapping() == b.mapping();
    case Value::Kind::set: return a.same_container(b) || a.set() == b.set();
    case Value::Kind::record: return a.same_container(b) || a.record() == b.record();
    }
    return false;
}

// ---- Mapping

Mapping::Mapping(std::initializer_list<Entry> entries) {
    // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 gives a=3, b=2.
    for (const auto& e : entries) set(e.first, e.second);
}

Mapping::Mapping(const Mapping& other) : entries_(other.entries_) {
    if (other.index_) rebuild_index();
}

Mapping& Mapping::operator=(const Mapping& other) {
    if (this != &other) {
        entries_ = other.entries_;
        // The old index holds positions in the replaced entries and would misdirect lookups.
        index_.reset();
        if (other.index_) rebuild_index();
    }
    return *this;
}

std::ptrdiff_t Mapping::position(std::string_view key) const {
    if (index_) {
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

// The pointer goes stale once entries are added or erased.
Value* Mapping::find(std::string_view key) {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

const Value* Mapping::find(std::string_view key) const {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

// Returns a copy that shares any container with the entry. Null may mean an absent key or a stored
// null; find tells them apart.
Value Mapping::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value{};
}

// set_taking comes here when an index exists or 16 entries hold no match. The 17th key is appended
// and then triggers the first index.
void Mapping::set_indexed(Text key, Value value) {
    if (auto i = position(key); i >= 0) {
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    // Must precede the append: the size is still the new entry's position, and key has not been
    // moved away.
    if (index_) index_->emplace(key.str(), entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_ && entries_.size() > index_threshold) rebuild_index();
}

bool Mapping::erase(std::string_view key) {
    auto i = position(key);
    if (i < 0) return false;
    entries_.erase(entries_.begin() + i);
    // Erasing position 3 moves 4 to 3, 5 to 4 and so on, so each erase from an indexed mapping
    // costs a full rebuild.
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
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first.str(), i);
}

// ---- TextSet

TextSet::TextSet(std::initializer_list<std::string_view> items) {
    for (auto s : items) add(Text(s));
}

TextSet::TextSet(const TextSet& other) : items_(other.items_) {
    if (other.index_) {
        // The items keep their order in the copy, so the copied positions hold.
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
    }
}

TextSet& TextSet::operator=(const TextSet& other) {
    // The full copy is made before anything is replaced, so a failed allocation leaves this set as
    // it was.
    if (this != &other) *this = TextSet(other);
    return *this;
}

bool TextSet::contains(std::string_view item) const {
    if (index_) return index_->contains(std::string(item));
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

// A text already present leaves the set unchanged. The 17th distinct text builds the index from
// all items.
bool TextSet::add(Text item) {
    if (contains(item)) return false;
    if (index_) index_->emplace(item.str(), items_.size());
    items_.push_back(std::move(item));
    if (!index_ && items_.size() > set_index_threshold) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < items_.size(); ++i) index_->emplace(items_[i].str(), i);
    }
    return true;
}

// ---- deep copy

Value deep_copy(const Value& value) {
    // Recurses once per nesting level. A container reachable by two paths becomes two separate
    // containers in the copy, and all new containers are on the heap.
    switch (value.kind()) {
    case Value::Kind::list: {
        List out;
        out.reserve(value.list().size());
        for (const auto& v : value.list()) out.push_back(deep_copy(v));
        return Value(std::move(out));
    }
    case Value::Kind::mapping: {
        Mapping out;
        out.reserve(value.mapping().size());
        for (const auto& [k, v] : value.mapping()) out.set(k, deep_copy(v));
        return Value(std::move(out));
    }
    case Value::Kind::set: return Value(TextSet(value.set()));
    case Value::Kind::record: {
        Record r;
        r.class_name = value.record().class_name;
        r.built = value.record().built;
        for (const auto& [k, v] : value.record().fields) r.fields.set(k, deep_copy(v));
        for (const auto& [k, v] : value.record().extra_state) r.extra_state.set(k, deep_copy(v));
        return Value(std::move(r));
    }
    // Scalars are copied outright; a long text goes on pointing into its block and keeps that
    // alive.
    default: return value;
    }
}

}  // namespace kestrova::models
