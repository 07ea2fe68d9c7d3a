/*
 * Decodes a binary object stream into one Value by running it as a small stack machine. The decode
 * functions hand the input as a TextBlock to a one-shot StreamReader, whose loop takes one code at
 * a time: scalars, texts and empty containers go on the stack, and later codes move the values
 * above a mark, or the top ones, into the container beneath. Texts and class references can be
 * numbered in a memo and fetched again. A broken rule throws Damaged, which run() turns into a
 * Failure, so callers get one complete value or a reason.
 */
#include "models/object_stream.hpp"
#include "models/object_stream_codes.hpp"
#include "models/object_stream_memo.hpp"
#include "models/object_stream_slot_stack.hpp"
#include "models/utf8.hpp"
#include "models/whole_file.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kestrova::models {

namespace {

using stream_reading::SlotStack;
using stream_reading::StreamMemo;
using MemoEntry = stream_reading::MemoEntry;

// Texts copied by memo stores and fetches may not outgrow the input by more than
// this, so a short stream cannot demand a huge amount of memory.
constexpr std::size_t amplification_factor = 16;
// A fixed allowance on top of the factor, so a small stream may still repeat its keys many times:
// 1 MiB of input gets 64 + 16 = 80 MiB.
constexpr std::size_t amplification_floor = 64U * 1024U * 1024U;
// Memo entries address the input with 29 bits; no catalogue or tree file comes near.
constexpr std::size_t max_stream_size = std::size_t(1) << 29;

// Carries the reason from damaged() up to run(). It does not derive from std::exception, so a
// handler for those would miss it.
struct Damaged {
    std::string reason;
};

// Good for one call of run(), since cursor, stack and memo are not reset. A container is filled
// while it lies on the stack and then moved into its parent; as the memo never gives containers
// back, they form a tree without sharing or cycles.
class StreamReader {
public:
    // Texts of the result are slices of the block, which they keep alive.
    explicit StreamReader(TextBlock* input)
        : input_(input),
          begin_(reinterpret_cast<const std::uint8_t*>(input->data())),
          p_(begin_),
          end_(begin_ + input->size()),
          op_start_(begin_),
          budget_(amplification_floor + amplification_factor * input->size()) {
        const std::size_t bytes_size = input->size();
        // A guess of one memo entry per 16 input bytes: 1600 bytes reserve 100.
        memo_.reserve(bytes_size / 16);
        // The containers of a catalogue take about two and a half times its bytes.
        input_->open_room(bytes_size / 2 * 5);
    }

    // Gives back the reader's own hold on the block. The body runs before the members are
    // destroyed, so values left on the stack after a failure still need the hold of their own.
    ~StreamReader() {
        input_->close_room();
        input_->release();
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    Expected<Value> run() {
        try {
            return read();
        } catch (const Damaged& d) {
            return Failure{"повреждённый поток: " + d.reason};
        } catch (const std::bad_alloc&) {
            return Failure{"повреждённый поток: не хватает памяти"};
        }
    }

private:
    // Adds the offset of the code being run, not of the cursor, which may already be inside the
    // argument. The buffer fits 20 digits plus the word, which takes 8 bytes in UTF-8.
    [[noreturn]] void damaged(std::string what) const {
        char at[40];
        std::snprintf(at, sizeof at, " (байт %zu)", static_cast<std::size_t>(op_start_ - begin_));
        throw Damaged{std::move(what) + at};
    }

    // ---- input
    [[nodiscard]] std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    const std::uint8_t* take(std::size_t n) {
        // Compares lengths rather than forming p_ + n, which could point past the block for a
        // large n. The cursor stays put on failure.
        if (remaining() < n) damaged("данные кончаются посреди аргумента");
        const auto* at = p_;
        p_ += n;
        return at;
    }

    // Little-endian: bytes 01 02 give 0x0201. n may be at most 8, or the shift would exceed the
    // width of v.
    std::uint64_t le(std::size_t n) {
        const auto* b = take(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return v;
    }

    // ---- stack
    [[nodiscard]] std::size_t floor() const { return marks_.empty() ? 0 : marks_.back(); }
    [[nodiscard]] std::size_t available() const { return stack_.size() - floor(); }

    // Counts only the values above the innermost mark, so a code that works without a mark cannot
    // reach through one into an unfinished batch.
    void need(std::size_t n, const char* code) const {
        if (available() < n) damaged(std::string("не хватает значений для кода ") + code);
    }

    template <class... Args>
    void push(Args&&... value) {
        stack_.emplace_back(0, std::forward<Args>(value)...);
        // Zero never equals the size of a stack that holds a value, so memo_store() cannot mistake
        // an older input text for this new top.
        last_text_at_ = 0;
    }

    // Containers too are stored as soon as they are made; the memo keeps no trace of
    // them but their place, since fetching one is refused.
    void push_container(Value v) {
        // An empty container already counts as one level; scalars and texts have height 0.
        stack_.emplace_back(1, std::move(v));
        last_text_at_ = 0;
        if (p_ != end_ && *p_ == op::memoize) {
            ++p_;
            memo_.store_other();
            // A mark for the container's items comes next nearly always; it too
            // is done here to save a turn of the loop.
            if (p_ != end_ && *p_ == op::mark) {
                ++p_;
                // Taken after the container's push, so the container lies at mark - 1, where the
                // batch codes look for it.
                marks_.push_back(stack_.size());
            }
        }
    }

    // The caller must have made sure of a value, through need() or finish(); the stack itself does
    // not check.
    Value pop() {
        Value v = std::move(stack_.back().value);
        stack_.pop_back();
        return v;
    }

    // The mark's position; the container it works on stands just below it.
    std::size_t pop_mark(const char* code) {
        if (marks_.empty()) damaged(std::string("код ") + code + " без метки");
        const std::size_t k = marks_.back();
        marks_.pop_back();
        // After the pop, floor() is the enclosing mark. With marks 3 and 3 the inner batch has no
        // container of its own, since slot 2 belongs outside the outer mark; with no outer mark, k
        // = 0 fails likewise.
        if (k <= floor()) damaged(std::string("код ") + code + ": под меткой нет значения");
        return k;
    }

    // Compares before subtracting, as the unsigned budget would otherwise wrap to a huge value.
    void charge(std::size_t bytes) {
        if (bytes > budget_) damaged("повторы текстов раздувают данные сверх предела");
        budget_ -= bytes;
    }

    // Class references and the empty tuple only serve the new-object code.
    void check_plain(const Value& v, const char* where) const {
        if (v.kind() == Value::Kind::class_ref || v.kind() == Value::Kind::empty_tuple)
            damaged(std::string(kind_name(v.kind())) + " не может быть " + where);
    }

    // Must be called for each child as it is taken. A child cannot change once inside its parent,
    // so its height is final by then: a list that takes a list of height 1 becomes height 2.
    void grow(std::size_t container, std::uint32_t child_height) {
        const std::uint32_t h = child_height + 1;
        if (h > max_nesting) damaged("вложенность глубже " + std::to_string(max_nesting) + " уровней");
        if (h > stack_[container].height) stack_[container].height = h;
    }

    // The reference points into the stack and lasts only until the next push, which may move the
    // slots.
    Value& expect(std::size_t at, Value::Kind kind, const char* code) {
        Value& v = stack_[at].value;
        if (v.kind() != kind)
            damaged(std::string("код ") + code + " ждёт " + std::string(kind_name(kind)) + ", а нашёл " +
                    std::string(kind_name(v.kind())));
        return v;
    }

    void push_text(std::size_t n) {
        const auto* b = take(n);
        std::string_view s(reinterpret_cast<const char*>(b), n);
        if (!is_valid_utf8(s)) damaged("текст не в UTF-8");
        if (n > std::numeric_limits<std::uint32_t>::max()) damaged("текст длиннее 4 ГиБ");
        push(input_, s.data(), s.size());
        // Nearly every text is stored at once; doing it here saves a turn of the loop.
        if (p_ != end_ && *p_ == op::memoize) {
            ++p_;
            // The memo gets the text's place in the input instead of a copy, so nothing is charged
            // here; only fetches of it are.
            memo_.store_input_text(static_cast<std::size_t>(b - begin_), s.size());
            return;
        }
        // Set after the push, which clears last_text_at_. This serves a memo code that is not the
        // very next byte, for instance one behind a frame header.
        last_text_ = s;
        last_text_at_ = stack_.size();
    }

    // ---- the machine
    Value read() {
        // Nothing is consumed yet, so this is the whole input's size. Keeping it below 2^29 makes
        // every text offset and length fit a memo entry.
        if (remaining() >= max_stream_size) damaged("поток больше 512 МиБ");
        if (remaining() < 2 || *p_ != op::proto) damaged("нет заголовка потока");
        ++p_;
        const std::uint8_t version = *p_++;
        if (version != 4 && version != 5) damaged("неподдерживаемая версия " + std::to_string(version));

        while (true) {
            op_start_ = p_;
            if (p_ == end_) damaged("поток оборван до кода остановки");
            const std::uint8_t code = *p_++;
            switch (code) {
            case op::frame: {
                // Frames only group bytes, so the length is checked and then ignored; the codes
                // inside run as if no frame were there.
                const std::uint64_t length = le(8);
                if (length > remaining()) damaged("кадр длиннее оставшихся данных");
                break;
            }
            case op::stop: return finish();
            case op::mark: marks_.push_back(stack_.size()); break;
            case op::memoize: memo_store(); break;
            case op::binget: memo_fetch(le(1)); break;
            case op::long_binget: memo_fetch(le(4)); break;
            case op::none: push(Value{}); break;
            case op::newtrue: push(Value(true)); break;
            case op::newfalse: push(Value(false)); break;
            case op::binint1: push(Value(static_cast<std::int64_t>(le(1)))); break;
            case op::binint2: push(Value(static_cast<std::int64_t>(le(2)))); break;
            case op::binint:
                // The step through int32_t restores the sign: FF FF FF FF becomes -1, not
                // 4294967295.
                push(Value(static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(le(4))))));
                break;
            case op::long1: long_integer(); break;
            case op::binfloat: {
                const auto* b = take(8);
                std::uint64_t bits = 0;
                // The one argument stored with its highest byte first, hence no call to le().
                for (int i = 0; i < 8; ++i) bits = (bits << 8) | b[i];
                push(Value(std::bit_cast<double>(bits)));
                break;
            }
            case op::short_text: push_text(le(1)); break;
            case op::text: push_text(le(4)); break;
            case op::long_text: {
                const std::uint64_t n = le(8);
                // Checked while still 64 bits wide, before the conversion to std::size_t in the
                // call.
                if (n > remaining()) damaged("текст длиннее оставшихся данных");
                push_text(n);
                break;
            }
            case op::empty_list: push_container(Value(make_list_in(input_))); break;
            case op::empty_dict: push_container(Value(make_mapping_in(input_))); break;
            case op::empty_set: push_container(Value(TextSet{})); break;
            case op::empty_tuple: push(Value(EmptyTuple{})); break;
            case op::append: append(); break;
            case op::appends: appends(); break;
            case op::setitem: setitem(); break;
            case op::setitems: setitems(); break;
            case op::additems: additems(); break;
            case op::stack_global: class_reference(); break;
            case op::newobj: new_object(); break;
            case op::build: build(); break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", code);
                damaged(std::string("недопустимый код ") + hex);
            }
            }
        }
    }

    Value finish() {
        // An open mark means a batch that was never closed, even if just one value is on the
        // stack.
        if (!marks_.empty()) damaged("у кода остановки осталась метка");
        if (stack_.size() != 1) damaged("у кода остановки в стеке " + std::to_string(stack_.size()) + " значений вместо одного");
        check_plain(stack_.back().value, "результатом");
        return pop();
    }

    void memo_store() {
        need(1, "сохранения в памятку");
        const Value& top = stack_.back().value;
        if (top.is_text()) {
            const std::string_view s = top.as_text();
            // True only while the top is the text last read from the input: every push resets the
            // mark, and without one the stack can only shrink.
            if (last_text_at_ == stack_.size()) {
                memo_.store_input_text(
                    static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(last_text_.data()) - begin_), s.size());
            } else {
                // A text that came from a fetch is stored as an owned copy, so it is paid for
                // before the copy is made.
                charge(s.size());
                if (!memo_.store_owned_text(s)) damaged("слишком много текстов в памятке");
            }
        } else if (top.kind() == Value::Kind::class_ref) {
            memo_.store_class(top.as_class());
        } else {
            // The entry cannot be fetched but must exist: indexes count stores, and leaving one
            // out would shift all later ones.
            memo_.store_other();
        }
    }

    void memo_fetch(std::uint64_t index) {
        // Indexes start at 0 in order of storing, so only earlier stores can be named.
        if (index >= memo_.size()) damaged("выборка из памятки по индексу " + std::to_string(index) + ", который не сохранён");
        const MemoEntry entry = memo_[index];
        switch (entry.kind()) {
        case MemoEntry::Kind::input_text:
            charge(entry.size);
            push(input_, input_->data() + entry.where(), std::size_t{entry.size});
            break;
        case MemoEntry::Kind::owned_text:
            charge(entry.size);
            push(memo_.owned_text(entry));
            break;
        case MemoEntry::Kind::product_class: push(Value(ClassName::ProductData)); break;
        case MemoEntry::Kind::colors_class: push(Value(ClassName::Colors)); break;
        case MemoEntry::Kind::other:
            damaged("из памятки можно выбрать только текст или ссылку на класс");
        }
    }

    void long_integer() {
        const std::uint64_t n = le(1);
        if (n > 8) damaged("длинное целое длиннее 8 байт");
        std::uint64_t u = n == 0 ? 0 : le(n);
        // One byte FF gives 0xFF with its top bit set, and filling bits 8 to 63 makes -1; 00 FF
        // has it clear in the first place only if read high byte last, so FF 00 stays 255. With n
        // = 8 the sign is in place, and a shift by 64 would be undefined.
        if (n > 0 && n < 8 && (u >> (8 * n - 1)) & 1U) u |= ~0ULL << (8 * n);  // sign-extend
        push(static_cast<std::int64_t>(u));
    }

    void append() {
        need(2, "append");
        check_plain(stack_.back().value, "элементом списка");
        Value& list = expect(stack_.size() - 2, Value::Kind::list, "append");
        // Reads the child's height while its slot still exists; the pop below destroys it.
        grow(stack_.size() - 2, stack_.back().height);
        Value v = pop();
        list.list().push_back(std::move(v));
    }

    void appends() {
        const std::size_t k = pop_mark("appends");
        Value& list = expect(k - 1, Value::Kind::list, "appends");
        // With 1000 items in a full capacity of 1000, a batch of 10 reserves 2000 rather than
        // 1010.
        List& items = list.list();
        // Long lists come in batches; room for twice as many at a time, so the
        // copies stay linear in the list's length.
        if (const std::size_t needed = items.size() + (stack_.size() - k); needed > items.capacity())
            items.reserve(std::max(needed, 2 * items.capacity()));
        // If a check throws midway, the slots are all still on the stack and are destroyed with
        // it, both the moved-from and the untouched ones.
        for (std::size_t i = k; i < stack_.size(); ++i) {
            check_plain(stack_[i].value, "элементом списка");
            grow(k - 1, stack_[i].height);
            items.push_back(std::move(stack_[i].value));
        }
        // Skips the destructors, so the loop must have moved out every slot from k on.
        stack_.drop_taken(k);
    }

    void setitem() {
        need(3, "setitem");
        const std::size_t at = stack_.size() - 3;
        Value& mapping = expect(at, Value::Kind::mapping, "setitem");
        if (!stack_[at + 1].value.is_text()) damaged("ключ словаря должен быть текстом");
        check_plain(stack_[at + 2].value, "значением словаря");
        grow(at, stack_[at + 2].height);
        mapping.mapping().set_taking(stack_[at + 1].value.take_text(), std::move(stack_[at + 2].value));
        // Drops key and value together; both were emptied by the line above, as drop_taken()
        // demands.
        stack_.drop_taken(at + 1);
    }

    void setitems() {
        const std::size_t k = pop_mark("setitems");
        Value& mapping = expect(k - 1, Value::Kind::mapping, "setitems");
        // Checked before the loop, which reads slot i + 1 for each key at i.
        if ((stack_.size() - k) % 2 != 0) damaged("нечётное число значений для словаря");
        Mapping& m = mapping.mapping();
        if (const std::size_t needed = m.size() + (stack_.size() - k) / 2; needed > m.capacity())
            m.reserve(std::max(needed, 2 * m.capacity()));
        for (std::size_t i = k; i < stack_.size(); i += 2) {
            if (!stack_[i].value.is_text()) damaged("ключ словаря должен быть текстом");
            check_plain(stack_[i + 1].value, "значением словаря");
            grow(k - 1, stack_[i + 1].height);
            m.set_taking(stack_[i].value.take_text(), std::move(stack_[i + 1].value));
        }
        stack_.drop_taken(k);
    }

    void additems() {
        const std::size_t k = pop_mark("additems");
        Value& set = expect(k - 1, Value::Kind::set, "additems");
        for (std::size_t i = k; i < stack_.size(); ++i) {
            if (!stack_[i].value.is_text()) damaged("элемент множества должен быть текстом");
            // Only texts get in, so a set keeps height 1 and needs no grow().
            set.set().add(stack_[i].value.take_text());
        }
        stack_.drop_taken(k);
    }

    void class_reference() {
        need(2, "ссылки на класс");
        const Value& module = stack_[stack_.size() - 2].value;
        const Value& name = stack_.back().value;
        if (!module.is_text() || !name.is_text()) damaged("ссылке на класс нужны два текста");
        if (module.as_text() != class_module) damaged("недопустимый модуль «" + std::string(module.as_text()) + "»");
        // Decided before the pops, which destroy the slots that module and name refer to.
        const bool product = name.as_text() == class_name_text(ClassName::ProductData);
        if (!product && name.as_text() != class_name_text(ClassName::Colors))
            damaged("недопустимый класс «" + std::string(name.as_text()) + "»");
        pop();
        pop();
        push(product ? ClassName::ProductData : ClassName::Colors);
    }

    void new_object() {
        need(2, "создания объекта");
        if (stack_.back().value.kind() != Value::Kind::empty_tuple) damaged("создание объекта ждёт пустой кортеж");
        if (stack_[stack_.size() - 2].value.kind() != Value::Kind::class_ref)
            damaged("создание объекта ждёт ссылку на класс");
        pop();
        // The order follows the stack: the empty tuple lies on top and the class below it.
        const ClassName name = pop().as_class();
        push_container(Value(make_record_in(input_, name)));
    }

    void build() {
        need(2, "build");
        const std::size_t at = stack_.size() - 2;
        Value& target = expect(at, Value::Kind::record, "build");
        Value& state = expect(at + 1, Value::Kind::mapping, "build");
        Record& record = target.record();
        // The container stays on the stack after this code, so a second state could follow; it
        // would overwrite the fields of the first.
        if (record.built) damaged("запись уже построена");
        for (const auto& [key, value] : state.mapping()) {
            // This one key carries the record's fields; all others are kept apart in extra_state,
            // so the writer can put them back after it.
            if (key == "__dict__") {
                if (!value.is_mapping()) damaged("поля записи должны быть словарём");
                record.fields = std::move(value.mapping());
            } else {
                record.extra_state.set(key, value);
            }
        }
        record.built = true;
        // Uses the height of the whole state mapping, so a record counts one level more than its
        // state. It must come before the pop, which removes that slot.
        grow(at, stack_[at + 1].height);
        pop();
    }

    TextBlock* input_;
    const std::uint8_t* begin_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    const std::uint8_t* op_start_;  // the code being run, or the header before any
    // Bytes that memo copies and fetches may still take; it only goes down.
    std::size_t budget_;
    SlotStack stack_;
    // Stack sizes at the time of each open mark, innermost last. They never decrease, because
    // need() and pop_mark() keep codes from going below the floor.
    std::vector<std::size_t> marks_;
    StreamMemo memo_;
    std::string_view last_text_;    // the latest text read from the input …
    std::size_t last_text_at_ = 0;  // … and the stack size right after its push
};

}  // namespace

Expected<Value> decode(std::string_view bytes) {
    return StreamReader(TextBlock::copy_of(bytes)).run();
}

Expected<Value> decode(std::string&& bytes) {
    // Takes over the caller's string instead of copying it.
    return StreamReader(TextBlock::adopt(std::move(bytes))).run();
}

Expected<Value> read_stream_file(const std::string& path) {
    auto bytes = read_whole_file(path);
    // Passes on the reading error as it is, without the prefix for damaged streams.
    if (!bytes) return Failure{bytes.reason()};
    // The move selects the adopting overload; without it the whole file would be copied.
    return decode(std::move(*bytes));
}

}  // namespace kestrova::models
