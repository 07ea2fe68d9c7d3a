/*
 * Checks the reader and writer of the binary object stream, whose codes are those of Python's
 * pickle, version 4. Values go through encode and decode, and the bytes between are compared with
 * exact layouts, taken apart by strip_frames, or written by hand with StreamBytes when a form is
 * wanted that the writer does not produce. The tests go from exact bytes through round trips and
 * equivalent forms to damaged and hostile input, where decode must return a reason instead of a
 * value.
 */
#include "models/object_stream.hpp"
#include "stream_bytes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace kestrova::models;
using kestrova::test::hex;
using kestrova::test::StreamBytes;

namespace {

// A function that returns a value cannot use ASSERT, so a failure is recorded here and the caller
// goes on with an empty text. Callers that index into the bytes rely on encoding having worked.
std::string encoded(const Value& v) {
    auto bytes = encode(v);
    EXPECT_TRUE(bytes.ok()) << bytes.reason();
    return bytes.ok() ? *bytes : std::string();
}

// As with encoded, a failure is recorded and a null value returned, so tests that go on to open
// the value assert its kind first.
Value decoded(std::string_view bytes) {
    auto v = decode(bytes);
    EXPECT_TRUE(v.ok()) << v.reason();
    return v.ok() ? *v : Value{};
}

// Lowest byte first, as lengths stand in the stream: le_bytes(259, 8) gives 03 01 and six zeros,
// since 259 is 0x103.
std::string le_bytes(std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Rebuilds a stream without any frame codes, as an older writer would emit it.
std::string strip_frames(const std::string& framed) {
    // The two header bytes are not part of any frame and are kept as they are.
    std::string out = framed.substr(0, 2);
    std::size_t i = 2;
    while (i < framed.size()) {
        // A frame is the code 0x95, eight bytes of length and then that many bytes of content.
        // Only the content is copied, and the position moves on by 9 + n.
        if (static_cast<unsigned char>(framed[i]) == 0x95) {
            std::uint64_t n = 0;
            // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more
            // would be extended with ones and spoil the higher bytes of the length.
            for (int k = 0; k < 8; ++k) n |= std::uint64_t(static_cast<unsigned char>(framed[i + 1 + k])) << (8 * k);
            out += framed.substr(i + 9, n);
            i += 9 + n;
        } else {
            // An unframed stretch runs to the next frame; only big texts and the short
            // tail stand outside frames, so copy up to the next frame code we can find
            // by walking known unframed forms: a 0x58/0x8D text, or the tail.
            const unsigned char code = static_cast<unsigned char>(framed[i]);
            if (code == 0x58) {
                std::uint64_t n = 0;
                for (int k = 0; k < 4; ++k) n |= std::uint64_t(static_cast<unsigned char>(framed[i + 1 + k])) << (8 * k);
                // A big text keeps its code and four length bytes, hence 5 + n. Its content is
                // skipped as a block, so an 0x95 inside it is not mistaken for a frame.
                out += framed.substr(i, 5 + n);
                i += 5 + n;
            } else {
                // Anything else is taken for the short tail, which is copied whole and ends the
                // walk.
                out += framed.substr(i);
                break;
            }
        }
    }
    return out;
}

// A product with a nested Colors record, a tree of lists and mappings, a null and a text set, so
// one value exercises most kinds. Used twice in a list, it also repeats each class name and key,
// which the writer should then fetch and not spell out again.
Value sample_record() {
    Record colors;
    colors.class_name = ClassName::Colors;
    colors.built = true;
    colors.fields.set("primary", "#1f6bc1");
    Record product;
    product.built = true;
    product.fields.set("uid", "физика-7");
    product.fields.set("version", "1.2.0");
    product.fields.set("tree", List{Mapping{{"id", "a"}, {"label", "Тема"}, {"children", List{}}}});
    product.fields.set("color", Value(std::move(colors)));
    product.extra_state.set("__extra__", Value{});
    product.extra_state.set("__fields_set__", TextSet{"uid", "version"});
    return Value(std::move(product));
}

}  // namespace

// ---- The tree file: one text, byte-exact by its length.

TEST(ObjectStreamTreeFile, ShortTextsExactBytes) {
    // After the two header bytes and the frame code come eight bytes of frame length. The empty
    // text has 4 bytes of content: the short text code, its length 0, the store code and stop. For
    // "abc" three letters are added, which makes 7.
    EXPECT_EQ(hex(encoded(Value(""))), "80 04 95 04 00 00 00 00 00 00 00 8C 00 94 2E");
    EXPECT_EQ(hex(encoded(Value("abc"))), "80 04 95 07 00 00 00 00 00 00 00 8C 03 61 62 63 94 2E");
}

TEST(ObjectStreamTreeFile, LayoutBySize) {
    struct Case {
        std::size_t n;
        std::string prefix;
        std::size_t file_length;
    };
    // Up to 255 bytes the length takes one byte, from 256 on four. The frame counts code, length,
    // text, store and stop: 255 + 4 is 259, and 256 + 7 is 263. The frame head and file header add
    // 11 more, which gives 270 and 274 bytes. From 65536 on the text stands without a frame, so
    // just 2 + 5 + 2 bytes surround it.
    const Case cases[] = {
        {255, "\x80\x04\x95" + le_bytes(259, 8) + "\x8C\xFF", 255 + 15},
        {256, "\x80\x04\x95" + le_bytes(263, 8) + "\x58" + le_bytes(256, 4), 256 + 18},
        {300, "\x80\x04\x95" + le_bytes(307, 8) + "\x58" + le_bytes(300, 4), 318},
        {65535, "\x80\x04\x95" + le_bytes(65542, 8) + "\x58" + le_bytes(65535, 4), 65535 + 18},
        {65536, "\x80\x04\x58" + le_bytes(65536, 4), 65536 + 9},
        {70000, "\x80\x04\x58" + le_bytes(70000, 4), 70009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const std::string text(c.n, 'x');
        const std::string bytes = encoded(Value(text));
        EXPECT_EQ(bytes.size(), c.file_length);
        EXPECT_EQ(hex(bytes.substr(0, c.prefix.size())), hex(c.prefix));
        // The store and stop codes close the file at every size, also when the text itself stands
        // outside a frame.
        EXPECT_EQ(hex(bytes.substr(bytes.size() - 2)), "94 2E");
        if (c.n >= 65536) {
            EXPECT_EQ(bytes.find('\x95'), std::string::npos) << "no frame code at all";
        }
        EXPECT_EQ(decoded(bytes), Value(text));
    }
}

TEST(ObjectStreamTreeFile, LengthCountsBytesNotLetters) {
    const std::string cyrillic = "Мой урок";  // 7 letters of two bytes, a blank
    const std::string bytes = encoded(Value(cyrillic));
    EXPECT_EQ(bytes.size(), cyrillic.size() + 15);
    // Byte 11 is the text code, after the header of 2 and the frame head of 9, so byte 12 is the
    // length: 7 letters of two bytes and one blank make 15.
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 15u);
}

// ---- The catalogue layout.

TEST(ObjectStreamCatalogue, OneRecordBeginsAndEndsAsLaidOut) {
    const std::string bytes = encoded(Value(List{sample_record()}));
    // The list comes first, then the class by module and name, an empty argument tuple, the new
    // object, and its state, whose first entry is "__dict__" with "uid" as the first field.
    const std::string after_frame_len =
        "\x5D\x94\x8C\x06models\x94\x8C\x0BProductData\x94\x93\x94\x29\x81\x94\x7D\x94\x28\x8C\x08__dict__\x94\x7D\x94\x28"
        "\x8C\x03uid";
    EXPECT_EQ(hex(bytes.substr(0, 3)), "80 04 95");
    // Comparison starts at byte 11, past the frame length, which depends on the whole content of
    // the record.
    EXPECT_EQ(hex(bytes.substr(11, after_frame_len.size())), hex(after_frame_len));
    // The end in order: the batch of state entries is closed, the object built from it, the single
    // record appended with 61, and the stream stopped.
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "75 62 61 2E");
}

TEST(ObjectStreamCatalogue, TwoRecordsUseOneBatch) {
    const std::string bytes = encoded(Value(List{sample_record(), sample_record()}));
    // With more than one item a mark 28 follows the list at once, and 65 closes the batch at the
    // end in place of the single append.
    EXPECT_EQ(hex(bytes.substr(11, 3)), "5D 94 28");
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 3)), "62 65 2E");
    // The module text and both class names stand in full once.
    auto count = [&](std::string_view needle) {
        // Moves on by one byte after each hit, so overlapping occurrences would be counted as
        // well.
        std::size_t n = 0;
        for (auto p = bytes.find(needle); p != std::string::npos; p = bytes.find(needle, p + 1)) ++n;
        return n;
    };
    // The second record has to fetch these texts from the memo. A count of 2 would mean they were
    // written out again.
    EXPECT_EQ(count("models"), 1u);
    EXPECT_EQ(count("ProductData"), 1u);
    EXPECT_EQ(count("Colors"), 1u);
    EXPECT_EQ(count("__dict__"), 1u);
    EXPECT_EQ(count("primary"), 1u);
}

// ---- Round trips of every kind.

TEST(ObjectStreamRoundTrip, EveryKindAndBoundary) {
    // Held as 64-bit numbers so that i32min - 1 and i32max + 1 below do not overflow.
    const std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
    const std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
    // The integers sit on both sides of each change of width, and the containers have none, one
    // and several items, since a single item is written without a batch. The long text takes the
    // path outside frames.
    const Value values[] = {
        Value{}, Value(true), Value(false), Value(0), Value(255), Value(256), Value(65535), Value(65536),
        Value(-1), Value(i32min), Value(i32max), Value(i32min - 1), Value(i32max + 1),
        Value(std::int64_t(1) << 39), Value(-(std::int64_t(1) << 39)),
        Value(std::numeric_limits<std::int64_t>::min()), Value(std::numeric_limits<std::int64_t>::max()),
        Value(0.5), Value(-1e300), Value(std::numeric_limits<double>::infinity()),
        Value("Физика 7 класс"), Value(std::string(100000, 'z')),
        Value(List{}), Value(List{1}), Value(List{1, "два"}),
        Value(Mapping{}), Value(Mapping{{"a", 1}}), Value(Mapping{{"b", 2}, {"a", List{Mapping{}}}}),
        Value(TextSet{}), Value(TextSet{"x"}), Value(TextSet{"b", "a", "c"}),
        sample_record(), Value(List{sample_record(), sample_record()}),
    };
    for (const Value& v : values) {
        const std::string bytes = encoded(v);
        EXPECT_EQ(decoded(bytes), v) << hex(bytes.substr(0, 64));
    }
}

TEST(ObjectStreamRoundTrip, IntegerWidths) {
    struct Case {
        std::int64_t v;
        std::string ops;
    };
    // One and two byte forms are unsigned, so -2 already needs four bytes. 2147483648 is
    // 0x80000000, whose top bit would read as a minus sign, so a fifth byte of zero is added.
    // -(2^39) is the lowest number that fits in five bytes.
    const Case cases[] = {
        {7, "4B 07"}, {300, "4D 2C 01"}, {-2, "4A FE FF FF FF"}, {70000, "4A 70 11 01 00"},
        {2147483648LL, "8A 05 00 00 00 80 00"}, {-2147483649LL, "8A 05 FF FF FF 7F FF"},
        {-(std::int64_t(1) << 39), "8A 05 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        const std::string bytes = strip_frames(encoded(Value(c.v)));
        // Leaves out the two header bytes and the stop code, so only the integer's own code and
        // bytes are compared.
        EXPECT_EQ(hex(bytes.substr(2, bytes.size() - 3)), c.ops) << c.v;
    }
}

TEST(ObjectStreamRoundTrip, LargeContainersGoInBatchesOfAThousand) {
    List list;
    Mapping mapping;
    TextSet set;
    // 2500 items split into 1000, 1000 and 500. Items and mapping values are null, a single byte
    // each, so the codes counted below are not confused with content.
    for (int i = 0; i < 2500; ++i) {
        list.push_back(Value{});
        mapping.set("k" + std::to_string(i), Value{});
        set.add("s" + std::to_string(i));
    }
    for (const Value& v : {Value(list), Value(mapping), Value(set)}) {
        const std::string bytes = encoded(v);
        // Three batches each: three marks and three closing codes. Keys hold only
        // 'k', 's' and digits, so these bytes occur nowhere else once frames are gone.
        std::size_t marks = 0, closings = 0;
        for (unsigned char c : strip_frames(bytes)) {
            marks += c == 0x28;
            closings += c == 0x65 || c == 0x75 || c == 0x90;
        }
        EXPECT_EQ(marks, 3u);
        EXPECT_EQ(closings, 3u);
        EXPECT_EQ(decoded(bytes), v);
    }
}

TEST(ObjectStreamRoundTrip, FramesCloseAtSixtyFourKibibytes) {
    List list;
    // An item has 15 bytes of text and up to 5 digits, with 3 bytes of codes around it, so 30000
    // items fill roughly ten frames.
    for (int i = 0; i < 30000; ++i) list.push_back("элемент " + std::to_string(i));
    const std::string bytes = encoded(Value(list));
    std::size_t frames = 0;
    for (std::size_t i = 2; i < bytes.size();) {
        // Each text here is small, so frames must follow one another without a gap. A byte other
        // than the frame code means that the length before it was wrong, and the walk cannot go
        // on.
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), 0x95);
        std::uint64_t n = 0;
        for (int k = 0; k < 8; ++k) n |= std::uint64_t(static_cast<unsigned char>(bytes[i + 1 + k])) << (8 * k);
        ++frames;
        // The last frame holds whatever is left and may be short, so the size limits apply to the
        // others only.
        if (i + 9 + n < bytes.size()) {
            EXPECT_GE(n, 65536u);
            EXPECT_LT(n, 65536u + 64u);  // closed before the next value once full
        }
        i += 9 + n;
    }
    EXPECT_GT(frames, 5u);
    EXPECT_EQ(decoded(bytes), Value(list));
}

// ---- Forms that read alike.

TEST(ObjectStreamForms, UnframedAndVersionFiveReadAlike) {
    const Value catalogue(List{sample_record(), sample_record()});
    const std::string framed = encoded(catalogue);
    const std::string bare = strip_frames(framed);
    EXPECT_EQ(bare.find('\x95'), std::string::npos);
    EXPECT_EQ(decoded(bare), catalogue);
    std::string v5 = framed;
    // The second header byte is the version. The codes after it stay the same, so changing this
    // byte is enough to make a stream of version 5.
    v5[1] = 5;
    EXPECT_EQ(decoded(v5), catalogue);
    // Reading ends at the stop code, so bytes after it are ignored and not taken as damage.
    EXPECT_EQ(decoded(framed + "trailing garbage"), catalogue);
}

TEST(ObjectStreamForms, RepeatedTextsInFullOrFetched) {
    // ["id", "id"] written twice in full, and once stored then fetched.
    auto full = StreamBytes().raw({0x5D, 0x94, 0x28}).text("id").raw({0x94}).text("id").raw({0x94, 0x65}).stop();
    // Each store code takes the next free index: the list is 0 and the first "id" is 1, which 68
    // 01 then fetches as the second item.
    auto fetched = StreamBytes().raw({0x5D, 0x94, 0x28}).text("id").raw({0x94, 0x68, 0x01, 0x65}).stop();
    EXPECT_EQ(decoded(full.str()), Value(List{"id", "id"}));
    EXPECT_EQ(decoded(fetched.str()), Value(List{"id", "id"}));
}

TEST(ObjectStreamForms, LongFetchesPastIndex255) {
    StreamBytes s;
    s.raw({0x5D, 0x94, 0x28});  // memo 0 is the list
    for (int i = 1; i <= 300; ++i) s.text("t" + std::to_string(i)).raw({0x94});
    // 6A takes an index of four bytes and 68 one of a single byte. With the list at 0, text t300
    // is at index 300 and t5 at 5, so the list ends up with 300 texts and two fetched ones.
    s.raw({0x6A}).le(300, 4).raw({0x68, 0x05, 0x65}).stop();
    Value v = decoded(s.str());
    ASSERT_TRUE(v.is_list());
    ASSERT_EQ(v.list().size(), 302u);
    EXPECT_EQ(v.list()[300], Value("t300"));
    EXPECT_EQ(v.list()[301], Value("t5"));
}

TEST(ObjectStreamForms, EmptyBatchesAndBigTextsOutsideFrames) {
    auto s = StreamBytes()
                 .raw({0x7D, 0x94, 0x28, 0x75})  // empty batch of entries
                 .stop();
    EXPECT_EQ(decoded(s.str()), Value(Mapping{}));
    // The list gets an empty batch first and then a second one with a big text, so closing a batch
    // must leave the list on the stack for the next.
    auto l = StreamBytes().raw({0x5D, 0x94, 0x28, 0x65, 0x28}).text(std::string(70000, 'q')).raw({0x94, 0x65}).stop();
    EXPECT_EQ(decoded(l.str()), Value(List{std::string(70000, 'q')}));
    auto set = StreamBytes().raw({0x8F, 0x94, 0x28, 0x90}).stop();
    EXPECT_EQ(decoded(set.str()), Value(TextSet{}));
}

// ---- Damaged streams: refused with a reason, nothing built.

TEST(ObjectStreamDamage, Refused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A complete stream of an empty list. Without its last byte it lacks just the stop code, so
    // the refusal below cannot have another cause.
    const std::string list_ok = StreamBytes().raw({0x5D, 0x94}).stop().str();
    // The rows go from faulty headers and lengths through bad texts and fetches to codes that find
    // the wrong thing on the stack. Some are well formed but end with something that is no value,
    // such as a class reference or an empty tuple. The text that claims 2^42 bytes is followed by
    // one letter and the stop code, so its length has to be held against the bytes that are there.
    const Case cases[] = {
        {"empty input", ""},
        {"no header", "\x5D\x2E"},
        {"version 3", StreamBytes(3).raw({0x4E}).stop().str()},
        {"version 6", StreamBytes(6).raw({0x4E}).stop().str()},
        {"cut before stop", list_ok.substr(0, list_ok.size() - 1)},
        {"unknown code", StreamBytes().raw({0x63}).stop().str()},
        {"header again", StreamBytes().raw({0x80, 0x04, 0x4E}).stop().str()},
        {"frame past end", StreamBytes().raw({0x95}).le(100, 8).raw({0x4E}).stop().str()},
        {"frame length cut", StreamBytes().raw({0x95, 0x01}).str()},
        {"text past end", StreamBytes().raw({0x8C, 0x05, 'a'}).str()},
        {"text claims terabytes", StreamBytes().raw({0x8D}).le(std::uint64_t(1) << 42, 8).raw({'a'}).stop().str()},
        {"bad utf-8", StreamBytes().raw({0x8C, 0x02, 0xC3, 0x28}).stop().str()},
        {"surrogate", StreamBytes().raw({0x8C, 0x03, 0xED, 0xA0, 0x80}).stop().str()},
        {"long int of 9 bytes", StreamBytes().raw({0x8A, 0x09}).le(0, 8).raw({0}).stop().str()},
        {"fetch not stored", StreamBytes().raw({0x68, 0x00}).stop().str()},
        {"fetch of a list", StreamBytes().raw({0x5D, 0x94, 0x68, 0x00, 0x61}).stop().str()},
        {"foreign module", StreamBytes().klass("os", "ProductData").raw({0x29, 0x81}).stop().str()},
        {"foreign class", StreamBytes().klass("models", "Popen").raw({0x29, 0x81}).stop().str()},
        {"append onto a mapping", StreamBytes().raw({0x7D, 0x4E, 0x61}).stop().str()},
        {"append without list", StreamBytes().raw({0x4E, 0x61}).stop().str()},
        {"appends without mark", StreamBytes().raw({0x5D, 0x4E, 0x65}).stop().str()},
        {"append reaches below mark", StreamBytes().raw({0x5D, 0x28, 0x4E, 0x61}).stop().str()},
        {"set items odd", StreamBytes().raw({0x7D, 0x28}).text("a").raw({0x75}).stop().str()},
        {"key not text", StreamBytes().raw({0x7D, 0x4B, 0x01, 0x4E, 0x73}).stop().str()},
        {"set item not text", StreamBytes().raw({0x8F, 0x28, 0x4B, 0x01, 0x90}).stop().str()},
        {"new object without tuple", StreamBytes().klass("models", "Colors").raw({0x4E, 0x81}).stop().str()},
        {"build twice",
         StreamBytes().klass("models", "Colors").raw({0x29, 0x81, 0x94, 0x7D, 0x62, 0x7D, 0x62}).stop().str()},
        {"build on a list", StreamBytes().raw({0x5D, 0x7D, 0x62}).stop().str()},
        {"dict not a mapping",
         StreamBytes().klass("models", "Colors").raw({0x29, 0x81, 0x7D}).text("__dict__").raw({0x4E, 0x73, 0x62}).stop().str()},
        {"two values at stop", StreamBytes().raw({0x4E, 0x4E}).stop().str()},
        {"mark at stop", StreamBytes().raw({0x28, 0x4E}).stop().str()},
        {"nothing at stop", StreamBytes().stop().str()},
        {"class ref result", StreamBytes().klass("models", "Colors").stop().str()},
        {"empty tuple result", StreamBytes().raw({0x29}).stop().str()},
        {"tuple in a list", StreamBytes().raw({0x5D, 0x29, 0x61}).stop().str()},
        {"memo store of a mark", StreamBytes().raw({0x28, 0x94}).stop().str()},
    };
    for (const auto& c : cases) {
        auto v = decode(c.bytes);
        EXPECT_FALSE(v.ok()) << c.name;
        if (!v.ok()) {
            EXPECT_NE(v.reason().find("повреждённый поток"), std::string::npos) << c.name;
        }
    }
}

// The reason names the byte where the faulty code begins: the header is at 0.
TEST(ObjectStreamDamage, ReasonGivesTheOffsetOfTheFaultyCode) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t offset;
    };
    const std::string big(70000, 'x');
    // The frame promises five bytes and has four here. The faulty code added in a row below is the
    // fifth, so the frame itself is correct and only the code is to blame.
    const std::string framed_head = StreamBytes().raw({0x95}).le(5, 8).raw({0x5D, 0x94, 0x28, 0x4E}).str();
    const std::string before_big = StreamBytes().raw({0x5D, 0x94, 0x28}).text("a").raw({0x94}).str();
    // The bad pair comes after 70000 good bytes, yet the expected offset is that of the text's
    // code, not of the pair.
    const std::string bad_big = big + "\xC3\x28";
    // Offsets count from the start of the file, headers included: in the row with a frame past the
    // end, the header takes 0 and 1, the null is at 2 and the frame code at 3. When the stop code
    // is lacking, the offset is the end of the input.
    const Case cases[] = {
        {"no header", "\x5D\x2E", 0},
        {"version 6", StreamBytes(6).raw({0x4E}).stop().str(), 0},
        {"header cut", "\x80", 0},
        {"frame past the end", StreamBytes().raw({0x4E, 0x95}).le(100, 8).raw({0x4E}).stop().str(), 3},
        {"unknown code in a frame", framed_head + "\x63", framed_head.size()},
        {"append onto a mark in a frame", framed_head + "\x61", framed_head.size()},
        {"big text not UTF-8",
         before_big + "\x58" + le_bytes(bad_big.size(), 4) + bad_big + "\x94\x65\x2E", before_big.size()},
        {"big text cut short",
         before_big + "\x58" + le_bytes(big.size() + 10, 4) + big, before_big.size()},
        {"cut before stop after a big text",
         before_big + "\x58" + le_bytes(big.size(), 4) + big + "\x94\x65", before_big.size() + 5 + big.size() + 2},
    };
    for (const auto& c : cases) {
        auto v = decode(c.bytes);
        ASSERT_FALSE(v.ok()) << c.name;
        // The brackets belong to the search, so an expected 3 cannot be satisfied by 30 or 13.
        EXPECT_NE(v.reason().find("(байт " + std::to_string(c.offset) + ")"), std::string::npos)
            << c.name << ": " << v.reason();
    }
}

TEST(ObjectStreamDamage, RecordBuiltFromState) {
    auto s = StreamBytes()
                 .klass("models", "Colors")
                 .raw({0x29, 0x81, 0x94, 0x7D, 0x94, 0x28})
                 .text("__dict__").raw({0x94, 0x7D, 0x94}).text("primary").raw({0x94}).text("#fff").raw({0x94, 0x73})
                 .text("__fields__").raw({0x94, 0x8F, 0x94, 0x28}).text("primary").raw({0x94, 0x90})
                 .raw({0x75, 0x62})
                 .stop();
    Value v = decoded(s.str());
    ASSERT_TRUE(v.is_record());
    EXPECT_EQ(v.record().class_name, ClassName::Colors);
    // What stood under "__dict__" becomes the record's fields, and the other state entries go to
    // extra_state under their own names.
    EXPECT_EQ(v.record().fields.get("primary"), Value("#fff"));
    EXPECT_EQ(v.record().extra_state.get("__fields__"), Value(TextSet{"primary"}));
    // A state without "__dict__" leaves the fields empty and keeps the rest.
    auto bare = StreamBytes().klass("models", "Colors").raw({0x29, 0x81, 0x7D}).text("x").raw({0x4E, 0x73, 0x62}).stop();
    Value b = decoded(bare.str());
    ASSERT_TRUE(b.is_record());
    EXPECT_TRUE(b.record().fields.empty());
    EXPECT_EQ(b.record().extra_state.size(), 1u);
}

// ---- Hostile input is read or refused in bounded time and memory.

TEST(ObjectStreamLimits, HostileStreamsAreBounded) {
    using clock = std::chrono::steady_clock;
    // One clock runs over the whole test, so building the streams counts towards the limit as
    // well.
    const auto started = clock::now();

    StreamBytes nested;  // a million nested lists
    for (int i = 0; i < 1000000; ++i) nested.raw({0x5D});
    // One append fewer than there are lists: each puts the top list into the one below, and a
    // single value is left for stop. The stream is thus well formed and fails on depth alone.
    for (int i = 0; i < 999999; ++i) nested.raw({0x61});
    nested.stop();
    auto deep = decode(nested.str());
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.reason().find("вложенность"), std::string::npos);

    StreamBytes memo;  // a memo of a million entries
    memo.raw({0x5D, 0x94, 0x28});
    for (int i = 0; i < 1000000; ++i) memo.raw({0x4E, 0x94});
    memo.raw({0x65}).stop();
    auto wide = decode(memo.str());
    // A large memo is no fault in itself. Each null is stored and stays on the stack for the
    // batch, and all million items must arrive.
    ASSERT_TRUE(wide.ok()) << wide.reason();
    EXPECT_EQ(wide->list().size(), 1000000u);

    StreamBytes bomb;  // a 60 KiB text fetched a million times
    // Some 2 MB of fetch codes ask for a million copies of 60000 bytes, about 60 GB if built, so
    // the reader has to give up on the total.
    bomb.raw({0x5D, 0x94, 0x28}).text(std::string(60000, 'b')).raw({0x94});
    for (int i = 0; i < 1000000; ++i) bomb.raw({0x68, 0x01});
    bomb.raw({0x65}).stop();
    auto blown = decode(bomb.str());
    ASSERT_FALSE(blown.ok());

    // Claims a text of nearly 4 GiB with just the stop code behind it.
    auto terabytes = decode(StreamBytes().raw({0x58}).le(0xFFFFFFFF, 4).stop().str());
    EXPECT_FALSE(terabytes.ok());

    // A wide margin, meant to catch work that grows out of proportion and not to measure speed.
    EXPECT_LT(clock::now() - started, std::chrono::seconds(20));
}

TEST(ObjectStreamLimits, DeepValuesAreRefusedByTheWriter) {
    Value v = List{};
    // Each round wraps the value in one more list, which ends at max_nesting + 6 levels with the
    // first.
    for (std::size_t i = 0; i < max_nesting + 5; ++i) v = Value(List{v});
    auto bytes = encode(v);
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.reason().find("вложенность"), std::string::npos);

    Value fits = List{};
    // Starting from one list and wrapping max_nesting - 1 times gives exactly max_nesting levels,
    // which writer and reader must both still accept.
    for (std::size_t i = 1; i < max_nesting; ++i) fits = Value(List{fits});
    EXPECT_EQ(decoded(encoded(fits)), fits);
}
