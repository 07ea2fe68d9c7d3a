/*
 * Converts between JSON text and Value trees, one path for each direction. For reading, parse_json
 * feeds the whole text to Boost.JSON's event parser, whose handler ValueBuilder keeps a stack of
 * unfinished containers and a stack of keys waiting for their values; the finished root is taken
 * only once the parser reports no error and has used up the input. Numbers are converted from
 * their text by number_value, not taken from the parser. For writing, to_json lets JsonWriter walk
 * the tree recursively into one string, and the first failure ends the walk. Both directions share
 * the max_nesting limit.
 */
#include "models/json_text.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrova::models {

namespace {

// A JSON number too large or too small for a double (from_chars leaves those alone):
// infinity or zero with its sign, the nearest doubles. The decimal exponent of its
// first significant digit says which.
double out_of_range_value(std::string_view text) {
    // Relies on from_chars having reported out of range: the text then has a nonzero digit, and
    // its size is so extreme that the exponent's sign alone decides the result.
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find_first_of("eE");
    const std::string_view digits = text.substr(0, e);
    const std::size_t point = std::min(digits.find('.'), digits.size());
    std::int64_t exponent = 0;
    if (digits.substr(0, point) != "0") {
        // With "12e400" the point counts as standing at 2, so the exponent starts at 1 and ends at
        // 401: infinity.
        exponent = static_cast<std::int64_t>(point) - 1;
    } else {
        // With "0.001e-400" the point is at 1 and the first nonzero digit at 4, giving -3 and then
        // -403: zero.
        const std::size_t first = digits.find_first_not_of('0', point + 1);
        exponent = -static_cast<std::int64_t>(first - point);
    }
    if (e != std::string_view::npos) {
        std::string_view power = text.substr(e + 1);
        const bool down = power.starts_with('-');
        if (power.starts_with('-') || power.starts_with('+')) power.remove_prefix(1);
        std::int64_t p = 0;
        // The cap keeps an exponent of any length from overflowing the 64-bit sum.
        for (char c : power) p = std::min<std::int64_t>(p * 10 + (c - '0'), 1'000'000'000);
        exponent += down ? -p : p;
    }
    const double magnitude = exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// An integer exactly when it has neither fraction nor exponent and fits in 64 bits;
// anything else is the double nearest to the text.
Value number_value(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t i = 0;
        // An integer too big for 64 bits, such as 9223372036854775808, fails here and falls
        // through to the double below.
        if (auto [end, ec] = std::from_chars(first, last, i); ec == std::errc{} && end == last) return Value(i);
    }
    double d = 0;
    if (std::from_chars(first, last, d).ec == std::errc::result_out_of_range) d = out_of_range_value(text);
    return Value(d);
}

// Builds values straight from the parser's events, without a DOM in between.
class ValueBuilder {
public:
    // Boost.JSON requires these four limits of a handler; the largest size_t switches them off, so
    // only nesting depth is bounded.
    constexpr static std::size_t max_object_size = std::size_t(-1);
    constexpr static std::size_t max_array_size = std::size_t(-1);
    constexpr static std::size_t max_key_size = std::size_t(-1);
    constexpr static std::size_t max_string_size = std::size_t(-1);

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_array_begin(boost::json::error_code&) { return open(Value(List{})); }
    bool on_array_end(std::size_t, boost::json::error_code&) { return close(); }
    bool on_object_begin(boost::json::error_code&) { return open(Value(Mapping{})); }
    bool on_object_end(std::size_t, boost::json::error_code&) { return close(); }
    bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        // The exchange leaves part_ empty for the next text. Keys and strings can share this
        // buffer because one is complete before the other begins.
        return add(Value(std::exchange(part_, {})));
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        // The key waits here until its value is complete. In {"a":{"b":1}} both "a" and "b" wait
        // at once; 1 takes "b", then the closed inner object takes "a".
        keys_.push_back(std::exchange(part_, {}));
        return true;
    }
    // The parser's own conversion of doubles is not correctly rounded; every number
    // is taken again from its text.
    bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
        number_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t, boost::json::string_view s, boost::json::error_code&) { return number(s); }
    bool on_uint64(std::uint64_t, boost::json::string_view s, boost::json::error_code&) { return number(s); }
    bool on_double(double, boost::json::string_view s, boost::json::error_code&) { return number(s); }
    bool on_bool(bool b, boost::json::error_code&) { return add(Value(b)); }
    bool on_null(boost::json::error_code&) { return add(Value{}); }
    // The parser needs these two handlers to compile, but its default options refuse comments, so
    // such text ends in an error.
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

    Value take() { return std::move(result_); }

private:
    bool open(Value container) {
        open_.push_back(std::move(container));
        return true;
    }

    bool close() {
        // Taken off the stack before it is added, so that add sees the parent on top and not the
        // container itself.
        Value done = std::move(open_.back());
        open_.pop_back();
        return add(std::move(done));
    }

    bool number(boost::json::string_view last) {
        std::string_view text(last.data(), last.size());
        if (!number_.empty()) {
            number_.append(text);
            text = number_;
        }
        // The text may be a view into number_, so the buffer is cleared only after the conversion.
        const bool added = add(number_value(text));
        number_.clear();
        return added;
    }

    bool add(Value v) {
        // With nothing open, the value is the document's root. Otherwise it goes into the
        // innermost container, and an open mapping has its key on top of keys_, as on_key runs
        // before the value's events.
        if (open_.empty()) {
            result_ = std::move(v);
        } else if (open_.back().is_list()) {
            open_.back().list().push_back(std::move(v));
        } else {
            open_.back().mapping().set(std::move(keys_.back()), std::move(v));
            keys_.pop_back();
        }
        return true;
    }

    // Containers begun but not yet ended, outermost first; each is owned here until close moves it
    // into its parent.
    std::vector<Value> open_;
    std::vector<std::string> keys_;
    std::string part_;
    std::string number_;  // a number's text, when it comes in parts
    Value result_;
};

std::string position_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "строка " + std::to_string(line) + ", столбец " + std::to_string(column);
}

class JsonWriter {
public:
    explicit JsonWriter(int indent) : indent_(indent) {}

    Status write(const Value& v, std::size_t depth) {
        // The root is at depth 0, so exactly max_nesting containers may stand inside each other,
        // as in the parser; a scalar inside the deepest one is still allowed.
        if (v.is_container() && depth >= max_nesting)
            return Failure{"вложенность глубже " + std::to_string(max_nesting) + " уровней"};
        switch (v.kind()) {
        case Value::Kind::null: out_ += "null"; return {};
        case Value::Kind::boolean: out_ += v.as_bool() ? "true" : "false"; return {};
        case Value::Kind::integer: out_ += std::to_string(v.as_int()); return {};
        case Value::Kind::floating: return number(v.as_double());
        case Value::Kind::text: text(v.as_text()); return {};
        case Value::Kind::list: {
            const List& l = v.list();
            out_ += '[';
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (i) out_ += ',';
                newline(depth + 1);
                if (Status s = write(l[i], depth + 1); !s) return s;
            }
            // An empty list stays "[]" even when indenting. In [1,[2]] with indent 2, the 2 gets
            // four spaces and the inner bracket closes after two.
            if (!l.empty()) newline(depth);
            out_ += ']';
            return {};
        }
        case Value::Kind::mapping: {
            const Mapping& m = v.mapping();
            out_ += '{';
            bool first = true;
            for (const auto& [k, item] : m) {
                if (!first) out_ += ',';
                first = false;
                newline(depth + 1);
                text(k);
                out_ += indent_ ? ": " : ":";
                if (Status s = write(item, depth + 1); !s) return s;
            }
            if (!m.empty()) newline(depth);
            out_ += '}';
            return {};
        }
        default: return Failure{"значение вида «" + std::string(kind_name(v.kind())) + "» не представимо в JSON"};
        }
    }

    std::string take() { return std::move(out_); }

private:
    // JSON has no infinity: a number beyond a double's range stands for it and reads
    // back as it. A NaN has no such stand-in.
    Status number(double d) {
        if (std::isnan(d)) return Failure{"не число (NaN) не представимо в JSON"};
        if (std::isinf(d)) out_ += d > 0 ? "1e999" : "-1e999";
        else out_ += boost::json::serialize(boost::json::value(d));
        return {};
    }

    // Boost adds the quotes and escapes; keys and text values both pass through here.
    void text(std::string_view s) { out_ += boost::json::serialize(boost::json::string_view(s.data(), s.size())); }

    void newline(std::size_t depth) {
        if (!indent_) return;
        out_ += '\n';
        out_.append(depth * static_cast<std::size_t>(indent_), ' ');
    }

    int indent_;
    std::string out_;
};

}  // namespace

Expected<Value> parse_json(std::string_view text) {
    boost::json::parse_options options;
    // Text nested deeper than this becomes a parser error, reported with its position like a
    // syntax error.
    options.max_depth = max_nesting;
    boost::json::basic_parser<ValueBuilder> parser(options);
    boost::json::error_code ec;
    // The false says no more input follows, so text that breaks off, such as "[1,", is an error
    // rather than a pause.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (ec) return Failure{"неверный JSON (" + position_of(text, used) + "): " + ec.message()};
    // The parser stops without an error after one complete value and the whitespace behind it. For
    // "1 2" it has used 2 of 3 bytes, and the failure names column 3.
    if (used != text.size()) return Failure{"лишние данные после JSON (" + position_of(text, used) + ")"};
    return parser.handler().take();
}

Expected<std::string> to_json(const Value& value, int indent) {
    JsonWriter writer(indent);
    // On failure the writer holds half-written text, which is dropped with it; the caller gets
    // only the reason.
    if (Status s = writer.write(value, 0); !s) return Failure{s.reason()};
    return writer.take();
}

}  // namespace kestrova::models
