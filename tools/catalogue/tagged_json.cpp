/*
 * Converts stream values to tagged JSON values and back by two recursive walks that mirror each
 * other. Each walk has a general function for any value and a mapping function, because record
 * fields and state must be mappings, and the two call each other for nested content. A tag is
 * recognised solely by the first key of an object, so key order matters in both directions. Depth
 * is passed down and counted alike both ways, and the first failure is returned up through all
 * levels.
 */
#include "tagged_json.hpp"

#include <cmath>

namespace kestrova::tools {

using namespace kestrova::models;

namespace {

// Builds the one-key object that carries a tag, so tag("$float", "nan") gives {"$float": "nan"}.
Value tag(std::string_view name, Value content) {
    Mapping m;
    m.set(std::string(name), std::move(content));
    return Value(std::move(m));
}

Expected<Value> mapping_to_tagged(const Mapping& m, std::size_t depth);

Expected<Value> to_tagged_at(const Value& v, std::size_t depth) {
    // The outermost value is at depth 0, so a value at depth max_nesting still passes and the next
    // level fails.
    if (depth > max_nesting) return Failure{"вложенность глубже " + std::to_string(max_nesting) + " уровней"};
    switch (v.kind()) {
        case Value::Kind::floating:
            // NaN is tested first, and finite numbers go through untagged, since JSON can write
            // those but has no notation for NaN or the infinities.
            if (std::isnan(v.as_double())) return tag("$float", "nan");
            if (std::isinf(v.as_double())) return tag("$float", v.as_double() > 0 ? "inf" : "-inf");
            return v;
        case Value::Kind::list: {
            List out;
            out.reserve(v.list().size());
            for (const Value& item : v.list()) {
                auto t = to_tagged_at(item, depth + 1);
                if (!t) return t;
                out.push_back(std::move(*t));
            }
            return Value(std::move(out));
        }
        case Value::Kind::mapping:
            return mapping_to_tagged(v.mapping(), depth);
        case Value::Kind::set: {
            List items;
            for (const auto& s : v.set().items()) items.emplace_back(s);
            return tag("$set", Value(std::move(items)));
        }
        case Value::Kind::empty_tuple:
        case Value::Kind::class_ref:
            return Failure{"значение вида «" + std::string(kind_name(v.kind())) + "» бывает только частью записи"};
        case Value::Kind::record: {
            const Record& r = v.record();
            // Fields sit one level below the record and their values one below that: for a record
            // at depth 0, the values are converted at depth 2. from_tagged_at counts the same way,
            // so both directions reach the limit together.
            auto fields = mapping_to_tagged(r.fields, depth + 1);
            if (!fields) return fields;
            Mapping out;
            // This key must be set first, because reading looks for the tag in the first entry.
            out.set("$record", std::string(class_name_text(r.class_name)));
            out.set("fields", std::move(*fields));
            // An empty state is left out, and reading an object without "state" leaves extra_state
            // as a new Record has it.
            if (!r.extra_state.empty()) {
                auto state = mapping_to_tagged(r.extra_state, depth + 1);
                if (!state) return state;
                out.set("state", std::move(*state));
            }
            return Value(std::move(out));
        }
        // The remaining kinds already stand for themselves in JSON.
        default:
            return v;
    }
}

Expected<Value> mapping_to_tagged(const Mapping& m, std::size_t depth) {
    // Only the first key decides, as in reading. {"$a": 1, "b": 2} becomes {"$mapping": [["$a",
    // 1], ["b", 2]]}, while {"b": 2, "$a": 1} stays a plain object.
    const bool needs_tag = !m.empty() && m.entries().front().first.starts_with('$');
    Mapping plain;
    List pairs;
    for (const auto& [k, item] : m) {
        auto t = to_tagged_at(item, depth + 1);
        if (!t) return t;
        if (needs_tag) pairs.push_back(Value(List{k, std::move(*t)}));
        else plain.set(k, std::move(*t));
    }
    if (needs_tag) return tag("$mapping", Value(std::move(pairs)));
    return Value(std::move(plain));
}

Expected<Mapping> mapping_from(const Value& json, std::string_view what, std::size_t depth);

Expected<Value> from_tagged_at(const Value& json, std::size_t depth) {
    if (depth > max_nesting) return Failure{"вложенность глубже " + std::to_string(max_nesting) + " уровней"};
    if (json.is_list()) {
        List out;
        out.reserve(json.list().size());
        for (const Value& item : json.list()) {
            auto v = from_tagged_at(item, depth + 1);
            if (!v) return v;
            out.push_back(std::move(*v));
        }
        return Value(std::move(out));
    }
    if (!json.is_mapping()) return json;
    const Mapping& m = json.mapping();
    if (m.empty() || !m.entries().front().first.starts_with('$')) {
        auto plain = mapping_from(json, "словарь", depth);
        // The reason is wrapped again because a failed Expected<Mapping> is a different type from
        // the Expected<Value> returned here.
        if (!plain) return Failure{plain.reason()};
        return Value(std::move(*plain));
    }
    const std::string name = m.entries().front().first.str();
    const Value& content = m.entries().front().second;
    // Refuses stray keys beside a tag, so a misspelt one is reported and not silently dropped:
    // {"$record": "Colors", "feilds": {}} fails naming "feilds". It captures name for the message.
    auto only = [&](std::initializer_list<std::string_view> allowed) -> Status {
        for (const auto& [k, v] : m) {
            bool known = false;
            for (auto a : allowed) known = known || k == a;
            if (!known) return Failure{"лишний ключ «" + k.str() + "» у пометки «" + name + "»"};
        }
        return {};
    };
    if (name == "$record") {
        if (Status s = only({"$record", "fields", "state"}); !s) return Failure{s.reason()};
        if (!content.is_text()) return Failure{"у «$record» класс должен быть текстом"};
        Record r;
        r.built = true;
        if (content.as_text() == class_name_text(ClassName::ProductData)) r.class_name = ClassName::ProductData;
        else if (content.as_text() == class_name_text(ClassName::Colors)) r.class_name = ClassName::Colors;
        else
            return Failure{"неизвестный класс «" + std::string(content.as_text()) +
                           "»: допустимы ProductData и Colors"};
        // Both "fields" and "state" may be missing; a bare {"$record": "Colors"} is accepted.
        if (const Value* fields = m.find("fields")) {
            auto f = mapping_from(*fields, "fields", depth + 1);
            if (!f) return Failure{f.reason()};
            r.fields = std::move(*f);
        }
        if (const Value* state = m.find("state")) {
            auto s = mapping_from(*state, "state", depth + 1);
            if (!s) return Failure{s.reason()};
            // Fields have their own key, so a "__dict__" inside the state would give them a second
            // source.
            if (s->contains("__dict__")) return Failure{"«__dict__» задаётся ключом «fields»"};
            r.extra_state = std::move(*s);
        }
        return Value(std::move(r));
    }
    // From here on the tag must be the object's sole key. Unknown tags pass this test as well and
    // are refused at the end.
    if (Status s = only({name}); !s) return Failure{s.reason()};
    if (name == "$set") {
        if (!content.is_list()) return Failure{"у «$set» должен быть список текстов"};
        TextSet set;
        for (const Value& item : content.list()) {
            if (!item.is_text()) return Failure{"элемент «$set» должен быть текстом"};
            set.add(item.as_text());
        }
        return Value(std::move(set));
    }
    if (name == "$float") {
        // Content that is not text matches none of the three spellings and gets the same message
        // as a wrong one.
        const std::string_view t = content.is_text() ? content.as_text() : std::string_view();
        if (t == "nan") return Value(std::nan(""));
        if (t == "inf") return Value(HUGE_VAL);
        if (t == "-inf") return Value(-HUGE_VAL);
        return Failure{"у «$float» допустимы \"nan\", \"inf\" и \"-inf\""};
    }
    if (name == "$mapping") {
        // The whole object is passed, not its content, because mapping_from looks for the tag
        // itself. The depth stays the same, since the tag adds no level of nesting.
        auto plain = mapping_from(json, "$mapping", depth);
        if (!plain) return Failure{plain.reason()};
        return Value(std::move(*plain));
    }
    // The reader of catalogues takes them only inside a record: standing alone they
    // would make a file that the program refuses as damaged.
    if (name == "$tuple" || name == "$class") {
        return Failure{"пометка «" + name + "» не бывает значением: пустой кортеж и класс записи задаёт «$record»"};
    }
    return Failure{"неизвестная пометка «" + name + "»"};
}

// A mapping given as a plain object or as {"$mapping": [[key, value], ...]}.
Expected<Mapping> mapping_from(const Value& json, std::string_view what, std::size_t depth) {
    if (!json.is_mapping()) return Failure{"«" + std::string(what) + "» должен быть объектом"};
    const Mapping& m = json.mapping();
    Mapping out;
    if (!m.empty() && m.entries().front().first == "$mapping") {
        const Value& pairs = m.entries().front().second;
        // The size test matters for "fields" and "state", which come here directly without passing
        // the stray-key check in from_tagged_at.
        if (m.size() != 1 || !pairs.is_list()) return Failure{"у «$mapping» должен быть список пар"};
        for (const Value& pair : pairs.list()) {
            // Keys are taken as written, so one beginning with '$' is not read as a tag here; the
            // values are still converted and may carry tags of their own.
            if (!pair.is_list() || pair.list().size() != 2 || !pair.list()[0].is_text())
                return Failure{"пара «$mapping» должна быть [текст, значение]"};
            auto v = from_tagged_at(pair.list()[1], depth + 1);
            if (!v) return Failure{v.reason()};
            out.set(pair.list()[0].as_text(), std::move(*v));
        }
        return out;
    }
    // Reached for "fields" or "state" given as some other tagged value, such as {"$set": [...]},
    // which is not a mapping. A real first key with '$' has to be written through "$mapping".
    if (!m.empty() && m.entries().front().first.starts_with('$'))
        return Failure{"«" + std::string(what) + "» не может начинаться с пометки «" + m.entries().front().first.str() +
                       "»"};
    out.reserve(m.size());
    for (const auto& [k, item] : m) {
        auto v = from_tagged_at(item, depth + 1);
        if (!v) return Failure{v.reason()};
        out.set(k, std::move(*v));
    }
    return out;
}

}  // namespace

Expected<Value> to_tagged(const Value& value) { return to_tagged_at(value, 0); }
Expected<Value> from_tagged(const Value& json) { return from_tagged_at(json, 0); }

}  // namespace kestrova::tools
