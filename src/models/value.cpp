/*
 * Implements how values are copied, moved, compared and released. Copying a container value only
 * raises the count in its shared box, so both values see the same content, while deep_copy builds
 * new boxes all the way down. Release runs from destroy or the destructor through release_box,
 * which picks the box type by kind, to release_box_of, which frees nested containers by plain
 * recursion down to a fixed depth and from a per-thread work list below it. A value's tag decides
 * who owns a box, so each handover sets the tag of the value left behind to null.
 */
#include "models/value.hpp"

#include <cstring>
#include <new>
#include <vector>

namespace kestrova::models {

std::string_view class_name_text(ClassName name) {
    // Any value other than ProductData comes out as "Colors".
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
    // Reached only by a number outside the enumeration, since each kind returns above.
    return "?";
}

// ---- Value: construction, copies, destruction

Value::Value(Mapping m) : Value(MappingPtr::make(std::move(m))) {}
// The container moves into a new box, and the value takes over the handle's pointer without
// raising the count.
Value::Value(TextSet s) : Value(TextSetPtr::make(std::move(s))) {}
Value::Value(Record r) : Value(RecordPtr::make(std::move(r))) {}

// Relaxed order is enough because the value being copied already keeps the box alive. Scalars have
// no count to raise.
void Value::retain() const noexcept {
    switch (kind()) {
    case Kind::list: box<List>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::mapping: box<Mapping>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::set: box<TextSet>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    case Kind::record: box<Record>()->refs.fetch_add(1, std::memory_order_relaxed); break;
    default: break;
    }
}

// A text goes through Text's own copy constructor, which looks after any shared bytes; the other
// kinds are plain bytes.
Value::Value(const Value& other) noexcept {
    if (other.is_text()) {
        new (&text_) Text(other.text_);
        return;
    }
    // For a container this duplicates the box pointer, so retain must follow or the box would be
    // freed while one of the two still uses it.
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    retain();
}

Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        // The copy holds its own reference before the old content goes, so other may live inside
        // this value.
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

// Leaves null after a text or container; a scalar keeps its tag, as it has nothing to release.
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
thread_local unsigned destruction_depth = 0;
// Points at the outermost release's local list while that list is being emptied, and is null
// otherwise.
thread_local std::vector<Value>* pending = nullptr;

// A count of one is ours alone, and nobody else can raise it: no atomic change.
template <class T>
bool last_reference(Box<T>* box) {
    // The first test leaves the count at one instead of lowering it. Acquire makes the other
    // holders' earlier writes visible before the box is freed.
    return box->refs.load(std::memory_order_acquire) == 1 || box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// Moved-out children leave nulls behind, so freeing the box no longer descends into them. Texts
// and scalars stay and go with it.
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

// A set holds only texts, so there is nothing to hand over.
void take_children(TextSet&, std::vector<Value>&) {}

template <class T>
void release_in_call(void* b) noexcept {
    // Freeing the box destroys its children, which come back through release_box_of one level
    // deeper.
    if (auto* box = static_cast<Box<T>*>(b); last_reference(box)) free_box(box);
}

template <class T>
void release_to_pending(void* b) noexcept {
    auto* box = static_cast<Box<T>*>(b);
    if (!last_reference(box)) return;
    try {
        take_children(box->value, *pending);
    } catch (const std::bad_alloc&) {
        // No room in the work list: the rest goes by ordinary destruction.
    }
    free_box(box);
}

template <class T>
void release_box_of(void* b) noexcept {
    // With 100 lists nested in one another, the first 64 go by recursion, the 65th starts the work
    // list and the other 35 pass through it.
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
    // An inner release has only added its children; the loop of the outermost call frees them.
    if (!outermost) return;
    while (!local.empty()) {
        Value next = std::move(local.back());
        // Popped before next is destroyed, because that destruction may push next's children onto
        // the same list.
        local.pop_back();
    }
    pending = nullptr;
}

}  // namespace

void Value::release_box() noexcept {
    const Kind k = kind();
    void* b = raw().box;
    // The box pointer is read first and the tag cleared before the release, so this value no
    // longer claims a box that may be gone.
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
    // Kinds must match exactly: integer 1 and floating 1.0 are unequal.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::null:
    case Value::Kind::empty_tuple: return true;
    case Value::Kind::boolean: return a.as_bool() == b.as_bool();
    case Value::Kind::integer: return a.as_int() == b.as_int();
    case Value::Kind::floating: return a.as_double() == b.as_double();
    case Value::Kind::text: return a.as_text() == b.as_text();
    case Value::Kind::class_ref: return a.as_class() == b.as_class();
    // The same box is equal without a look inside, so a list holding NaN equals itself, though NaN
    // values compare unequal on their own.
    case Value::Kind::list: return a.same_container(b) || a.list() == b.list();
    case Value::Kind::mapping: return a.same_container(b) || a.mapping() == b.mapping();
    case Value::Kind::set: return a.same_container(b) || a.set() == b.set();
    case Value::Kind::record: return a.same_container(b) || a.record() == b.record();
    }
    return false;
}

// ---- deep copy

Value deep_copy(const Value& value) {
    // Recurses once per nesting level. A container reached twice in the source becomes two
    // separate copies.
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
    // The items are texts, with no values nested in them, so the set's own copy constructor will
    // do.
    case Value::Kind::set: return Value(TextSet(value.set()));
    case Value::Kind::record: {
        Record r;
        r.class_name = value.record().class_name;
        r.built = value.record().built;
        for (const auto& [k, v] : value.record().fields) r.fields.set(k, deep_copy(v));
        for (const auto& [k, v] : value.record().extra_state) r.extra_state.set(k, deep_copy(v));
        return Value(std::move(r));
    }
    default: return value;
    }
}

}  // namespace kestrova::models
