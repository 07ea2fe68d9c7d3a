#include "models/object_stream.hpp"
#include "models/object_stream_codes.hpp"
#include "models/whole_file.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace kestrova::models {

namespace {

class StreamWriter {
public:
    Status write(const Value& root) {
        byte(op::proto);
        byte(op::version);
        open_frame();
        if (Status s = value(root, 0); !s) return s;
        byte(op::stop);
        close_frame();
        return {};
    }

    std::string take() {
        out_.resize(pos_);
        return std::move(out_);
    }

private:
    // ---- frames: a 9-byte header slot is reserved at the frame's start and filled
    // on close, or dropped when the content is too short to be worth a frame.
    void open_frame() {
        frame_start_ = pos_;
        room(9);
        pos_ += 9;
    }

    void close_frame() {
        const std::size_t length = pos_ - frame_start_ - 9;
        if (length < 4) {
            std::memmove(out_.data() + frame_start_, out_.data() + frame_start_ + 9, length);
            pos_ -= 9;
            return;
        }
        out_[frame_start_] = static_cast<char>(op::frame);
        put_le(frame_start_ + 1, length, 8);
    }

    void before_value() {
        if (pos_ - frame_start_ - 9 >= op::frame_target) {
            close_frame();
            open_frame();
        }
    }

    // ---- bytes: out_ grows ahead of pos_, which marks the end of what is written
    [[gnu::always_inline]] void room(std::size_t n) {
        if (pos_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, pos_ + n + op::frame_target));
    }
    [[gnu::always_inline]] void byte(std::uint8_t b) {
        room(1);
        out_[pos_++] = static_cast<char>(b);
    }
    void bytes(std::string_view s) {
        room(s.size());
        std::memcpy(out_.data() + pos_, s.data(), s.size());
        pos_ += s.size();
    }

    void le(std::uint64_t v, int n) {
        room(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) out_[pos_++] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    void put_le(std::size_t at, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    void memo_store() {
        byte(op::memoize);
        ++memo_count_;
    }

    void memo_fetch(std::uint64_t index) {
        if (index <= 0xFF) {
            byte(op::binget);
            byte(static_cast<std::uint8_t>(index));
        } else {
            byte(op::long_binget);
            le(index, 4);
        }
    }

    // ---- values
    Status value(const Value& v, std::size_t depth) {
        if (v.is_container() && depth >= max_nesting) {
            return Failure{"вложенность значения глубже " + std::to_string(max_nesting) + " уровней"};
        }
        before_value();
        switch (v.kind()) {
        case Value::Kind::null: byte(op::none); return {};
        case Value::Kind::boolean: byte(v.as_bool() ? op::newtrue : op::newfalse); return {};
        case Value::Kind::integer: integer(v.as_int()); return {};
        case Value::Kind::floating: floating(v.as_double()); return {};
        case Value::Kind::text: text(v.as_text()); return {};
        case Value::Kind::empty_tuple: byte(op::empty_tuple); return {};
        case Value::Kind::class_ref: class_ref(v.as_class()); return {};
        case Value::Kind::list: return list(v.list(), depth);
        case Value::Kind::mapping: return mapping(v.mapping(), {}, depth);
        case Value::Kind::set: set(v.set()); return {};
        case Value::Kind::record: return record(v.record(), depth);
        }
        return {};
    }

    void integer(std::int64_t i) {
        if (i >= 0 && i <= 0xFF) {
            byte(op::binint1);
            byte(static_cast<std::uint8_t>(i));
        } else if (i >= 0 && i <= 0xFFFF) {
            byte(op::binint2);
            le(static_cast<std::uint64_t>(i), 2);
        } else if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
            byte(op::binint);
            le(static_cast<std::uint32_t>(static_cast<std::int32_t>(i)), 4);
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
            byte(op::long1);
            byte(static_cast<std::uint8_t>(n));
            le(u, n);
        }
    }

    void floating(double d) {
        byte(op::binfloat);
        const auto bits = std::bit_cast<std::uint64_t>(d);
        room(8);
        for (int i = 7; i >= 0; --i) out_[pos_++] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }

    // Keys repeat on every node, so they are written once and fetched afterwards.
    // Nodes of a tree carry the same keys in the same places, so the key seen last at
    // this place in a mapping is the first guess.
    void key(const Text& k, std::size_t place) {
        if (place < recent_.size() && recent_[place].first == k) {
            memo_fetch(recent_[place].second);
            return;
        }
        std::optional<std::uint64_t> index = stored_key(k);
        if (!index) {
            index = memo_count_;
            remember_key(k, memo_count_);
            text(k.view());
        } else {
            memo_fetch(*index);
        }
        if (place < recent_limit) {
            if (recent_.size() <= place) recent_.resize(place + 1);
            recent_[place] = {k, *index};
        }
    }

    void text(std::string_view s) {
        const std::size_t n = s.size();
        if (n <= 0xFF) {
            byte(op::short_text);
            byte(static_cast<std::uint8_t>(n));
            bytes(s);
        } else if (n < op::frame_target) {
            byte(op::text);
            le(n, 4);
            bytes(s);
        } else {
            close_frame();
            if (n <= std::numeric_limits<std::uint32_t>::max()) {
                byte(op::text);
                le(n, 4);
            } else {
                byte(op::long_text);
                le(n, 8);
            }
            bytes(s);
            open_frame();
        }
        memo_store();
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
        byte(op::stack_global);
        stored = memo_count_;
        memo_store();
    }

    Status list(const List& l, std::size_t depth) {
        byte(op::empty_list);
        memo_store();
        if (l.size() == 1) {
            if (Status s = value(l[0], depth + 1); !s) return s;
            byte(op::append);
            return {};
        }
        for (std::size_t i = 0; i < l.size();) {
            const std::size_t end = std::min(l.size(), i + op::batch_size);
            byte(op::mark);
            for (; i < end; ++i)
                if (Status s = value(l[i], depth + 1); !s) return s;
            byte(op::appends);
        }
        return {};
    }

    // A record's state is a mapping whose first entry is "__dict__"; `first` carries it.
    Status mapping(const Mapping& m, const std::optional<std::pair<std::string_view, const Mapping*>>& first,
                   std::size_t depth) {
        byte(op::empty_dict);
        memo_store();
        const std::size_t total = m.size() + (first ? 1 : 0);
        auto entry = [&](std::size_t i) -> Status {
            before_value();
            if (first && i == 0) {
                key(Text(first->first), 0);
                before_value();
                return mapping(*first->second, std::nullopt, depth + 1);
            }
            const auto& [k, v] = m.entries()[i - (first ? 1 : 0)];
            key(k, i);
            return value(v, depth + 1);
        };
        if (total == 1) {
            if (Status s = entry(0); !s) return s;
            byte(op::setitem);
            return {};
        }
        for (std::size_t i = 0; i < total;) {
            const std::size_t end = std::min(total, i + op::batch_size);
            byte(op::mark);
            for (; i < end; ++i)
                if (Status s = entry(i); !s) return s;
            byte(op::setitems);
        }
        return {};
    }

    void set(const TextSet& s) {
        byte(op::empty_set);
        memo_store();
        const auto& items = s.items();
        for (std::size_t i = 0; i < items.size();) {
            const std::size_t end = std::min(items.size(), i + op::batch_size);
            byte(op::mark);
            for (; i < end; ++i) {
                before_value();
                text(items[i]);
            }
            byte(op::additems);
        }
    }

    Status record(const Record& r, std::size_t depth) {
        class_ref(r.class_name);
        before_value();
        byte(op::empty_tuple);
        byte(op::newobj);
        memo_store();
        before_value();
        if (Status s = mapping(r.extra_state, std::pair{std::string_view("__dict__"), &r.fields}, depth + 1); !s)
            return s;
        byte(op::build);
        return {};
    }

    std::string out_;
    std::size_t pos_ = 0;
    std::size_t frame_start_ = 0;
    std::uint64_t memo_count_ = 0;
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
    static constexpr std::size_t few_keys_limit = 32;
    static constexpr std::size_t recent_limit = 16;
    std::vector<std::pair<Text, std::uint64_t>> recent_;
    std::vector<std::pair<Text, std::uint64_t>> few_keys_;
    std::unordered_map<std::string_view, std::uint64_t> key_memo_;
    std::optional<std::uint64_t> module_memo_;
    std::optional<std::uint64_t> class_memo_[2];
};

}  // namespace

Expected<std::string> encode(const Value& value) {
    StreamWriter writer;
    if (Status s = writer.write(value); !s) return Failure{s.reason()};
    return writer.take();
}

Status write_stream_file(const std::string& path, const Value& value) {
    auto bytes = encode(value);
    if (!bytes) return Failure{bytes.reason()};
    return write_whole_file(path, *bytes);
}

}  // namespace kestrova::models
