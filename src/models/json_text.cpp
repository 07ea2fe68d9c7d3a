#include "models/json_text.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cmath>

namespace kestrova::models {

namespace {

// Builds values straight from the parser's events, without a DOM in between.
class ValueBuilder {
public:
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
        return add(Value(std::exchange(part_, {})));
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        part_.append(s.data(), s.size());
        keys_.push_back(std::exchange(part_, {}));
        return true;
    }
    bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) { return add(Value(i)); }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
        return add(Value(static_cast<double>(u)));
    }
    bool on_double(double d, boost::json::string_view, boost::json::error_code&) { return add(Value(d)); }
    bool on_bool(bool b, boost::json::error_code&) { return add(Value(b)); }
    bool on_null(boost::json::error_code&) { return add(Value{}); }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

    Value take() { return std::move(result_); }

private:
    bool open(Value container) {
        open_.push_back(std::move(container));
        return true;
    }

    bool close() {
        Value done = std::move(open_.back());
        open_.pop_back();
        return add(std::move(done));
    }

    bool add(Value v) {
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

    std::vector<Value> open_;
    std::vector<std::string> keys_;
    std::string part_;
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
        if (v.is_container() && depth >= max_nesting)
            return Failure{"вложенность глубже " + std::to_string(max_nesting) + " уровней"};
        switch (v.kind()) {
        case Value::Kind::null: out_ += "null"; return {};
        case Value::Kind::boolean: out_ += v.as_bool() ? "true" : "false"; return {};
        case Value::Kind::integer: out_ += std::to_string(v.as_int()); return {};
        case Value::Kind::floating: out_ += boost::json::serialize(boost::json::value(v.as_double())); return {};
        case Value::Kind::text: text(v.as_text()); return {};
        case Value::Kind::list: {
            const List& l = v.list();
            out_ += '[';
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (i) out_ += ',';
                newline(depth + 1);
                if (Status s = write(l[i], depth + 1); !s) return s;
            }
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
    options.max_depth = max_nesting;
    boost::json::basic_parser<ValueBuilder> parser(options);
    boost::json::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (ec) return Failure{"неверный JSON (" + position_of(text, used) + "): " + ec.message()};
    if (used != text.size()) return Failure{"лишние данные после JSON (" + position_of(text, used) + ")"};
    return parser.handler().take();
}

Expected<std::string> to_json(const Value& value, int indent) {
    JsonWriter writer(indent);
    if (Status s = writer.write(value, 0); !s) return Failure{s.reason()};
    return writer.take();
}

}  // namespace kestrova::models
