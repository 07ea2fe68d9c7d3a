#include "models/object_stream.hpp"
#include "models/object_stream_codes.hpp"
#include "models/whole_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace kestrova::models {

namespace {

struct TooDeep {};

// Little-endian stores of fixed width, as the codes' arguments take them.
template <class T>
inline void store_le(char* at, T v) {
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < sizeof v; ++i) at[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    } else {
        std::memcpy(at, &v, sizeof v);
    }
}

// Most texts are a few dozen bytes; fixed-size copies, the last one overlapping,
// beat a call to memcpy.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 16 && n <= 128) {
        const std::size_t last = n - 16;
        for (std::size_t i = 0; i < last; i += 16) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + last, from + last, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

class StreamWriter {
public:
    // Throws TooDeep for values nested deeper than max_nesting.
    void write(const Value& root) {
        p_ = end_ = frame_ = out_.data();
        grow(op::frame_target);
        *p_++ = static_cast<char>(op::proto);
        *p_++ = static_cast<char>(op::version);
        open_frame();
        value(root, 0);
        room(1);
        *p_++ = static_cast<char>(op::stop);
        close_frame();
    }

    std::string take() {
        out_.resize(static_cast<std::size_t>(p_ - out_.data()));
        return std::move(out_);
    }

private:
    // Every value may write this much before it asks for room again; only texts and
    // the closing codes of containers write more, and they ask for it themselves.
    static constexpr std::size_t value_room = 64;
    static constexpr std::size_t frame_header = 9;

    // ---- the buffer: out_ grows ahead of p_, which marks the end of what is written
    [[gnu::always_inline]] void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]]
            grow(n);
    }

    [[gnu::noinline]] void grow(std::size_t n) {
        const auto used = static_cast<std::size_t>(p_ - out_.data());
        const auto frame_at = static_cast<std::size_t>(frame_ - out_.data());
        out_.resize(std::max(out_.size() * 2, used + n + op::frame_target));
        p_ = out_.data() + used;
        frame_ = out_.data() + frame_at;
        end_ = out_.data() + out_.size();
    }

    // Bytes are written through a local copy of the cursor: stores of char may alias
    // any member, so the compiler would reload p_ after each one.
    void two(std::uint8_t a, std::uint8_t b) {
        char* q = p_;
        q[0] = static_cast<char>(a);
        q[1] = static_cast<char>(b);
        p_ = q + 2;
    }

    void put(std::uint8_t code) {
        room(1);
        *p_++ = static_cast<char>(code);
    }

    // ---- frames: a 9-byte header slot is reserved at the frame's start and filled
    // on close, or dropped when the content is too short to be worth a frame.
    void open_frame() {
        room(frame_header);
        frame_ = p_;
        p_ += frame_header;
    }

    void close_frame() {
        const auto length = static_cast<std::size_t>(p_ - frame_ - frame_header);
        if (length < 4) {
            std::memmove(frame_, frame_ + frame_header, length);
            p_ -= frame_header;
            return;
        }
        frame_[0] = static_cast<char>(op::frame);
        store_le<std::uint64_t>(frame_ + 1, length);
    }

    [[gnu::always_inline]] void before_value() {
        if (static_cast<std::size_t>(p_ - frame_) - frame_header >= op::frame_target) [[unlikely]] {
            close_frame();
            open_frame();
        }
        room(value_room);
    }

    // ---- memo
    void memo_fetch(std::uint64_t index) {
        char* q = p_;
        if (index <= 0xFF) {
            q[0] = static_cast<char>(op::binget);
            q[1] = static_cast<char>(index);
            p_ = q + 2;
        } else {
            q[0] = static_cast<char>(op::long_binget);
            store_le(q + 1, static_cast<std::uint32_t>(index));
            p_ = q + 5;
        }
    }

    // ---- values
    // Scalars are written in place; containers go out of line, so the common case
    // of a mapping entry holding a text costs no call.
    [[gnu::always_inline]] void value(const Value& v, std::size_t depth) {
        before_value();
        switch (v.kind()) {
        case Value::Kind::null: *p_++ = static_cast<char>(op::none); return;
        case Value::Kind::boolean: *p_++ = static_cast<char>(v.as_bool() ? op::newtrue : op::newfalse); return;
        case Value::Kind::integer: integer(v.as_int()); return;
        case Value::Kind::floating: floating(v.as_double()); return;
        case Value::Kind::text: text(v.as_text()); return;
        case Value::Kind::empty_tuple: *p_++ = static_cast<char>(op::empty_tuple); return;
        case Value::Kind::class_ref: class_ref(v.as_class()); return;
        default: container(v, depth); return;
        }
    }

    [[gnu::noinline]] void container(const Value& v, std::size_t depth) {
        if (depth >= max_nesting) throw TooDeep{};
        switch (v.kind()) {
        case Value::Kind::list: list(v.list(), depth); return;
        case Value::Kind::mapping: mapping(v.mapping(), nullptr, depth); return;
        case Value::Kind::set: set(v.set()); return;
        case Value::Kind::record: record(v.record(), depth); return;
        default: return;
        }
    }

    void integer(std::int64_t i) {
        char* q = p_;
        if (i >= 0 && i <= 0xFF) {
            q[0] = static_cast<char>(op::binint1);
            q[1] = static_cast<char>(i);
            p_ = q + 2;
        } else if (i >= 0 && i <= 0xFFFF) {
            q[0] = static_cast<char>(op::binint2);
            store_le(q + 1, static_cast<std::uint16_t>(i));
            p_ = q + 3;
        } else if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
            q[0] = static_cast<char>(op::binint);
            store_le(q + 1, static_cast<std::uint32_t>(static_cast<std::int32_t>(i)));
            p_ = q + 5;
        } else {
            // Shortest two's complement form: drop top bytes that only repeat the sign.
            const auto u = static_cast<std::uint64_t>(i);
            int n = 8;
            while (n > 1) {
                const auto top = static_cast<std::uint8_t>(u >> (8 * (n - 1)));
                const auto next_sign = (u >> (8 * (n - 1) - 1)) & 1U;
                if ((top == 0x00 && next_sign == 0) || (top == 0xFF && next_sign == 1)) --n;
                else break;
            }
            q[0] = static_cast<char>(op::long1);
            q[1] = static_cast<char>(n);
            store_le(q + 2, u);  // the room taken covers all 8; only n of them count
            p_ = q + 2 + n;
        }
    }

    void floating(double d) {
        char* q = p_;
        q[0] = static_cast<char>(op::binfloat);
        const auto bits = std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) q[1 + i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
        p_ = q + 9;
    }

    // Keys repeat on every node, so they are written once and fetched afterwards.
    // Nodes of a tree carry the same keys in the same places, so the key seen last at
    // this place in a mapping is the first guess.
    [[gnu::always_inline]] void key(const Text& k, std::size_t place) {
        if (place < recent_count_ && recent_[place].key == k) [[likely]] {
            memo_fetch(recent_[place].index);
            return;
        }
        other_key(k, place);
    }

    [[gnu::noinline]] void other_key(const Text& k, std::size_t place) {
        std::optional<std::uint64_t> index = stored_key(k);
        if (!index) {
            index = memo_count_;
            remember_key(k, memo_count_);
            text(k.view());
        } else {
            memo_fetch(*index);
        }
        if (place < recent_limit) {
            if (recent_count_ <= place) recent_count_ = place + 1;
            recent_[place] = {k, *index};
        }
    }

    [[gnu::always_inline]] void text(std::string_view s) {
        const std::size_t n = s.size();
        if (n >= op::frame_target) [[unlikely]] {
            big_text(s);
            return;
        }
        room(n + 6);
        char* q = p_;
        if (n <= 0xFF) {
            q[0] = static_cast<char>(op::short_text);
            q[1] = static_cast<char>(n);
            q += 2;
        } else {
            q[0] = static_cast<char>(op::text);
            store_le(q + 1, static_cast<std::uint32_t>(n));
            q += 5;
        }
        copy_bytes(q, s.data(), n);
        q[n] = static_cast<char>(op::memoize);
        p_ = q + n + 1;
        ++memo_count_;
    }

    // Big texts go outside any frame; the memo store opens the next one.
    [[gnu::noinline]] void big_text(std::string_view s) {
        const std::size_t n = s.size();
        close_frame();
        room(n + 9);
        if (n <= std::numeric_limits<std::uint32_t>::max()) {
            *p_ = static_cast<char>(op::text);
            store_le(p_ + 1, static_cast<std::uint32_t>(n));
            p_ += 5;
        } else {
            *p_ = static_cast<char>(op::long_text);
            store_le<std::uint64_t>(p_ + 1, n);
            p_ += 9;
        }
        std::memcpy(p_, s.data(), n);
        p_ += n;
        open_frame();
        put(op::memoize);
        ++memo_count_;
    }

    void memo_store() {
        *p_++ = static_cast<char>(op::memoize);
        ++memo_count_;
    }

    void class_ref(ClassName name) {
        auto& stored = class_memo_[static_cast<std::size_t>(name)];
        if (stored) {
            memo_fetch(*stored);
            return;
        }
        before_value();
        if (module_memo_) {
            memo_fetch(*module_memo_);
        } else {
            module_memo_ = memo_count_;
            text(class_module);
        }
        before_value();
        text(class_name_text(name));
        room(2);
        *p_++ = static_cast<char>(op::stack_global);
        stored = memo_count_;
        memo_store();
    }

    void list(const List& l, std::size_t depth) {
        two(op::empty_list, op::memoize);
        ++memo_count_;
        if (l.size() == 1) {
            value(l[0], depth + 1);
            put(op::append);
            return;
        }
        for (std::size_t i = 0; i < l.size();) {
            const std::size_t end = std::min(l.size(), i + op::batch_size);
            put(op::mark);
            for (; i < end; ++i) {
                prefetch_ahead(l, i);
                value(l[i], depth + 1);
            }
            put(op::appends);
        }
    }

    // Writing is bound by fetching the nodes of a list, each in its own allocations.
    // While one node is written, later ones are brought in, one level of indirection
    // per stage: mappings far ahead, their entries nearer, their long texts nearest.
    // A node takes a fraction of a memory round trip to write, hence the distances.
    static constexpr std::size_t far = 12, mid = 8, near = 4;
    [[gnu::always_inline]] static void prefetch_ahead(const List& l, std::size_t i) {
        if (i + far < l.size() && l[i + far].is_mapping()) __builtin_prefetch(&l[i + far].mapping());
        if (i + mid < l.size() && l[i + mid].is_mapping()) {
            const auto& entries = l[i + mid].mapping().entries();
            const char* at = reinterpret_cast<const char*>(entries.data());
            const std::size_t bytes = std::min<std::size_t>(entries.size(), 16) * sizeof(Mapping::Entry);
            for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
        }
        if (i + near < l.size() && l[i + near].is_mapping()) {
            const auto& entries = l[i + near].mapping().entries();
            for (std::size_t e = 0; e < entries.size() && e < 16; ++e) {
                const Value& v = entries[e].second;
                if (v.is_text() && v.text().size() > Text::inline_capacity) __builtin_prefetch(v.as_text().data());
            }
        }
    }

    // A record's state is a mapping whose first entry is "__dict__" with the fields.
    void mapping(const Mapping& m, const Mapping* fields, std::size_t depth) {
        two(op::empty_dict, op::memoize);
        ++memo_count_;
        const std::size_t first = fields ? 1 : 0;
        const std::size_t total = m.size() + first;
        const Mapping::Entry* entries = m.entries().data();
        if (total == 1) {
            if (fields) dict_entry(*fields, depth);
            else entry(entries[0], 0, depth);
            put(op::setitem);
            return;
        }
        for (std::size_t i = 0; i < total;) {
            const std::size_t end = std::min(total, i + op::batch_size);
            put(op::mark);
            if (i < first) {
                dict_entry(*fields, depth);
                ++i;
            }
            for (; i < end; ++i) entry(entries[i - first], i, depth);
            put(op::setitems);
        }
    }

    [[gnu::always_inline]] void entry(const Mapping::Entry& e, std::size_t place, std::size_t depth) {
        before_value();
        key(e.first, place);
        value(e.second, depth + 1);
    }

    void dict_entry(const Mapping& fields, std::size_t depth) {
        before_value();
        key(dict_key_, 0);
        before_value();
        mapping(fields, nullptr, depth + 1);
    }

    void set(const TextSet& s) {
        two(op::empty_set, op::memoize);
        ++memo_count_;
        const auto& items = s.items();
        for (std::size_t i = 0; i < items.size();) {
            const std::size_t end = std::min(items.size(), i + op::batch_size);
            put(op::mark);
            for (; i < end; ++i) {
                before_value();
                text(items[i]);
            }
            put(op::additems);
        }
    }

    void record(const Record& r, std::size_t depth) {
        class_ref(r.class_name);
        before_value();
        two(op::empty_tuple, op::newobj);
        memo_store();
        before_value();
        mapping(r.extra_state, &r.fields, depth + 1);
        put(op::build);
    }

    // A tree has a dozen distinct keys; a short list finds them faster than hashing.
    // Keys point into the value being written, which stays unchanged meanwhile.
    std::optional<std::uint64_t> stored_key(const Text& key) const {
        for (const auto& [k, index] : few_keys_)
            if (k == key) return index;
        if (few_keys_.size() < few_keys_limit) return std::nullopt;
        auto it = key_memo_.find(key.view());
        return it == key_memo_.end() ? std::nullopt : std::optional(it->second);
    }
    void remember_key(const Text& key, std::uint64_t index) {
        if (few_keys_.size() < few_keys_limit) few_keys_.emplace_back(key, index);
        else key_memo_.emplace(key.view(), index);
    }

    struct RecentKey {
        Text key;
        std::uint64_t index = 0;
    };
    static constexpr std::size_t few_keys_limit = 32;
    static constexpr std::size_t recent_limit = 16;

    std::string out_;
    char* p_ = nullptr;
    char* end_ = nullptr;
    char* frame_ = nullptr;  // the open frame's header slot
    std::uint64_t memo_count_ = 0;
    const Text dict_key_{"__dict__"};
    RecentKey recent_[recent_limit];
    std::size_t recent_count_ = 0;
    std::vector<std::pair<Text, std::uint64_t>> few_keys_;
    std::unordered_map<std::string_view, std::uint64_t> key_memo_;
    std::optional<std::uint64_t> module_memo_;
    std::optional<std::uint64_t> class_memo_[2];
};

}  // namespace

Expected<std::string> encode(const Value& value) {
    StreamWriter writer;
    try {
        writer.write(value);
    } catch (const TooDeep&) {
        return Failure{"вложенность значения глубже " + std::to_string(max_nesting) + " уровней"};
    }
    return writer.take();
}

Status write_stream_file(const std::string& path, const Value& value) {
    auto bytes = encode(value);
    if (!bytes) return Failure{bytes.reason()};
    return write_whole_file(path, *bytes);
}

}  // namespace kestrova::models
