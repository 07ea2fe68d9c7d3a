#include "models/value.hpp"

#include <algorithm>

namespace kestrova::models {

namespace {
constexpr std::size_t index_threshold = 16;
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

Value::Value(List l) : v_(std::make_shared<List>(std::move(l))) {}
Value::Value(Mapping m) : v_(std::make_shared<Mapping>(std::move(m))) {}
Value::Value(TextSet s) : v_(std::make_shared<TextSet>(std::move(s))) {}
Value::Value(Record r) : v_(std::make_shared<Record>(std::move(r))) {}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::list: return a.list_ptr() == b.list_ptr() || a.list() == b.list();
    case Value::Kind::mapping:
        return a.mapping_ptr() == b.mapping_ptr() || a.mapping() == b.mapping();
    case Value::Kind::set: return a.set() == b.set();
    case Value::Kind::record: return a.record_ptr() == b.record_ptr() || a.record() == b.record();
    default: return a.v_ == b.v_;
    }
}

// ---- destruction

void Value::release_children() noexcept {
    // Children of a container this value alone holds go to a work list; the outermost
    // destructor empties it one value at a time, each of which does the same.
    thread_local std::vector<Value> pending;
    thread_local bool draining = false;

    auto unique = [](const auto& ptr) { return ptr && ptr.use_count() == 1; };
    auto take_mapping = [](Mapping& m) {
        for (std::size_t i = 0; i < m.size(); ++i)
            if (m.value_at(i).is_container()) pending.push_back(std::move(m.value_at(i)));
    };
    try {
        if (auto* l = std::get_if<ListPtr>(&v_); l && unique(*l)) {
            for (Value& child : **l)
                if (child.is_container()) pending.push_back(std::move(child));
        } else if (auto* m = std::get_if<MappingPtr>(&v_); m && unique(*m)) {
            take_mapping(**m);
        } else if (auto* r = std::get_if<RecordPtr>(&v_); r && unique(*r)) {
            take_mapping((*r)->fields);
            take_mapping((*r)->extra_state);
        } else {
            return;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory for the work list: what is in it is still drained below.
    }
    if (draining) return;
    draining = true;
    while (!pending.empty()) {
        Value next = std::move(pending.back());
        pending.pop_back();
    }
    draining = false;
}

// ---- Mapping

Mapping::Mapping(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

Mapping::Mapping(const Mapping& other) : entries_(other.entries_) {
    if (other.index_) rebuild_index();
}

Mapping& Mapping::operator=(const Mapping& other) {
    if (this != &other) {
        entries_ = other.entries_;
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

Value* Mapping::find(std::string_view key) {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

const Value* Mapping::find(std::string_view key) const {
    auto i = position(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

Value Mapping::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value{};
}

void Mapping::set(std::string key, Value value) {
    if (Value* present = find(key)) {
        *present = std::move(value);
        return;
    }
    if (index_) index_->emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_ && entries_.size() > index_threshold) rebuild_index();
}

bool Mapping::erase(std::string_view key) {
    auto i = position(key);
    if (i < 0) return false;
    entries_.erase(entries_.begin() + i);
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
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
}

// ---- TextSet

TextSet::TextSet(std::initializer_list<std::string> items) {
    for (const auto& s : items) add(s);
}

TextSet::TextSet(const TextSet& other) : items_(other.items_) {
    if (other.index_) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
    }
}

TextSet& TextSet::operator=(const TextSet& other) {
    if (this != &other) *this = TextSet(other);
    return *this;
}

bool TextSet::contains(std::string_view item) const {
    if (index_) return index_->contains(std::string(item));
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

bool TextSet::add(std::string item) {
    if (contains(item)) return false;
    if (index_) index_->emplace(item, items_.size());
    items_.push_back(std::move(item));
    if (!index_ && items_.size() > index_threshold) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < items_.size(); ++i) index_->emplace(items_[i], i);
    }
    return true;
}

// ---- deep copy

Value deep_copy(const Value& value) {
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
    default: return value;
    }
}

}  // namespace kestrova::models
