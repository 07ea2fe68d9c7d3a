/*
 * Drives the dump, make and check commands through tool() and looks at exit status, output and the
 * files written. The main path is a round trip: a value is written as a stream file, dump prints
 * it as JSON, make turns that JSON back into a stream file, and the result must equal the start.
 * The rest covers tree files, the counts printed by check, refused input, and the demo catalogue.
 * Files live in a temporary directory made by each test.
 */
#include "catalogue_commands.hpp"

#include "models/catalogue.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "models/tree_document.hpp"
#include "models/whole_file.hpp"
#include "temp_dir.hpp"
#include "tool_run.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <sstream>

using namespace kestrova::models;
using kestrova::test::TempDir;
using kestrova::test::tool;
using kestrova::test::ToolRun;

namespace {

// Builds a catalogue of two records, the first with fields of many kinds and the second left at
// its defaults. CheckCountsProductsAndNodes expects exactly two products and one tree node from
// it, so a change to the list or the tree here changes the text expected there.
Value every_kind() {
    Record colors{ClassName::Colors, Mapping{{"primary", "#000"}}, Mapping{{"__extra__", nullptr}}, true};
    Record product;
    product.built = true;
    product.fields.set("name", "Физика");
    // Too large for 16 bits, as the next number is for 32, so integers of different widths pass
    // through the round trip.
    product.fields.set("count", -70000);
    product.fields.set("big", std::int64_t(1) << 40);
    product.fields.set("ratio", 1.0);
    product.fields.set("nan", std::nan(""));
    product.fields.set("inf", -HUGE_VAL);
    product.fields.set("ok", true);
    product.fields.set("nothing", nullptr);
    // In the JSON form a key starting with a dollar sign reads as a tag, and an unknown one such
    // as "$bytes" is refused by make. A mapping that really has such a key must therefore be
    // dumped in a way that keeps it apart from tags.
    product.fields.set("odd keys", Mapping{{"$dollar", 1}, {"plain", 2}});
    product.fields.set("color", Value(std::move(colors)));
    product.fields.set("tree", List{Value(Mapping{{"id", "a"}, {"label", "A"}, {"children", List{}}})});
    product.extra_state.set("__fields_set__", TextSet{"name", "tree"});
    product.extra_state.set("__private__", Mapping{});
    return Value(List{Value(std::move(product)), Value(Record{})});
}

bool same(const Value& a, const Value& b) {
    // NaN is never equal to itself; compare through the stream bytes instead.
    return *encode(a) == *encode(b);
}

}  // namespace

TEST(CatalogueTool, DumpThenMakeGivesAnEqualValue) {
    TempDir dir;
    const Value original = every_kind();
    ASSERT_TRUE(write_stream_file(dir.file("app.data"), original).ok());
    ToolRun dumped = tool({"dump", dir.file("app.data")});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("\"$record\": \"ProductData\""), std::string::npos);
    EXPECT_NE(dumped.out.find("\"$set\""), std::string::npos);
    EXPECT_NE(dumped.out.find("\"$mapping\""), std::string::npos);
    EXPECT_NE(dumped.out.find("Физика"), std::string::npos);
    // The dump goes through a file unchanged, so make sees exactly what a user would get by saving
    // the output.
    ASSERT_TRUE(write_whole_file(dir.file("dump.json"), dumped.out).ok());
    ToolRun made = tool({"make", dir.file("dump.json"), dir.file("again.data")});
    ASSERT_EQ(made.status, 0) << made.err;
    auto again = read_stream_file(dir.file("again.data"));
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(same(*again, original));
    EXPECT_TRUE((*again).list()[0].record().fields.get("ratio").is_double()) << "1.0 stays a float";
}

// Doubles come back bit for bit through dump and make: the hard cases of decimal
// conversion, and random bit patterns of every exponent (NaN comes back as NaN).
TEST(CatalogueTool, DumpThenMakeKeepsEveryDouble) {
    // Chosen around the limits of the format. 5e-324 is the smallest subnormal, and the values
    // near 2.225e-308 lie on both sides of the step from subnormal to normal. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so the literal is already rounded. The nextafter
    // values differ from a round number by one last bit, which a dump with too few digits would
    // lose.
    const double hard[] = {
        5e-324,
        -5e-324,
        1e-323,
        2.2250738585072011e-308,
        2.2250738585072014e-308,
        2.2250738585072009e-308,
        1e308,
        -1e308,
        1.7976931348623157e308,
        0.1 + 0.2,
        0.1,
        1.0 / 3.0,
        -2.5e-300,
        9007199254740993.0,
        9007199254740992.0,
        1e23,
        8.41e21,
        5e-310,
        4.9406564584124654e-324,
        123456789012345680.0,
        0.0,
        -0.0,
        1.0,
        100.0,
        1e16,
        2.0 / 3.0,
        std::nextafter(1.0, 2.0),
        std::nextafter(1.0, 0.0),
        std::nextafter(1e308, 0.0),
        std::nextafter(0.1, 1.0),
        std::nextafter(-2.5e-300, 0.0),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::epsilon(),
    };
    List values(std::begin(hard), std::end(hard));
    const std::size_t hard_count = values.size();
    // The fixed seed gives the same numbers on each run, so a failing index can be looked up
    // again.
    std::mt19937_64 random(20240520);
    // Random bits, not random values, reach tiny and huge exponents alike. About one pattern in
    // 2048 has the exponent of infinity or NaN, so some 49 of the 100000 test those too.
    for (int i = 0; i < 100000; ++i) values.emplace_back(std::bit_cast<double>(random()));
    Record product;
    product.built = true;
    product.fields.set("numbers", Value(values));

    TempDir dir;
    ASSERT_TRUE(write_stream_file(dir.file("app.data"), Value(List{Value(std::move(product))})).ok());
    ToolRun dumped = tool({"dump", dir.file("app.data")});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    ASSERT_TRUE(write_whole_file(dir.file("dump.json"), dumped.out).ok());
    ToolRun made = tool({"make", dir.file("dump.json"), dir.file("again.data")});
    ASSERT_EQ(made.status, 0) << made.err;
    auto again = read_stream_file(dir.file("again.data"));
    ASSERT_TRUE(again.ok()) << again.reason();
    const Value numbers = again->list().at(0).record().fields.get("numbers");
    ASSERT_TRUE(numbers.is_list());
    // Sizes are checked first because the loop below indexes both lists with the same i.
    ASSERT_EQ(numbers.list().size(), values.size());
    int wrong = 0;
    // Stops after ten mismatches, so one conversion error does not print a hundred thousand
    // failures.
    for (std::size_t i = 0; i < values.size() && wrong < 10; ++i) {
        const double x = values[i].as_double();
        const Value& y = numbers.list()[i];
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal. NaN is only asked to
        // stay NaN, so its payload bits may change. A number that came back as an integer fails at
        // is_double before as_double is called.
        const bool kept = y.is_double() && (std::isnan(x) ? std::isnan(y.as_double())
                                                          : std::bit_cast<std::uint64_t>(y.as_double()) ==
                                                                std::bit_cast<std::uint64_t>(x));
        if (!kept) {
            ++wrong;
            // Hexfloat shows the exact bits of the value, so two doubles that differ only in the
            // last place do not look the same in the message.
            ADD_FAILURE() << (i < hard_count ? "hard case " : "random case ") << i << ": " << std::hexfloat << x
                          << " came back as " << (y.is_double() ? y.as_double() : 0.0);
        }
    }
}

TEST(CatalogueTool, TreeFilesDumpAsTheirDocument) {
    TempDir dir;
    BaseData doc;
    doc.cur_id = "rootlesson";
    doc.data->push_back(Value(Mapping{{"id", "rootlesson"}, {"label", "Мой урок"}, {"children", List{}}}));
    ASSERT_TRUE(doc.save(dir.file("my_lesson.m")));
    ToolRun dumped = tool({"dump", dir.file("my_lesson.m")});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    auto json = parse_json(dumped.out);
    ASSERT_TRUE(json.ok());
    // The dump of a tree file has cur_id at its top level, while a catalogue is a list of records.
    EXPECT_EQ(json->mapping().get("cur_id"), Value("rootlesson"));
    ASSERT_TRUE(write_whole_file(dir.file("doc.json"), dumped.out).ok());
    ASSERT_EQ(tool({"make", dir.file("doc.json"), dir.file("copy.m")}).status, 0);
    // The copy has to match byte for byte, which is stricter than an equal value: make must write
    // a tree file just as doc.save does.
    EXPECT_EQ(*read_whole_file(dir.file("copy.m")), *read_whole_file(dir.file("my_lesson.m")));
    ToolRun checked = tool({"check", dir.file("copy.m")});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "Файл дерева: узлов 1\n");
}

TEST(CatalogueTool, CheckCountsProductsAndNodes) {
    TempDir dir;
    ASSERT_TRUE(write_stream_file(dir.file("app.data"), every_kind()).ok());
    ToolRun checked = tool({"check", dir.file("app.data")});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // The default record counts as a product but brings no nodes, so the single node is the one in
    // the first record.
    EXPECT_EQ(checked.out, "Каталог: продуктов 2, узлов дерева 1\n");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Apart from the damaged bytes, these decode but are not a catalogue the program accepts. A
    // record must sit in a list even when it is the only one, and a short_name that is a path is
    // refused although the rest is sound.
    const Case refused[] = {
        {"damaged", "\x80\x04\x5D\x94"},
        {"a list of numbers", *encode(Value(List{1, 2}))},
        {"a text that is no tree document", *encode(Value("просто текст"))},
        {"a single record", *encode(every_kind().list()[0])},
        {"a short name that is a path",
         [] {
             // Starts from a fresh catalogue and changes one field of its second record, so check
             // must look beyond the first product.
             Value catalogue = every_kind();
             catalogue.list()[1].record().fields.set("short_name", "../x");
             return *encode(catalogue);
         }()},
    };
    for (const auto& c : refused) {
        ASSERT_TRUE(write_whole_file(dir.file("x"), c.bytes).ok());
        ToolRun r = tool({"check", dir.file("x")});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
        // rfind with position 0 can match only at the start, so the message has to begin with this
        // word and not just contain it.
        EXPECT_EQ(r.err.rfind("Ошибка", 0), 0u) << c.name << ": " << r.err;
    }
}

TEST(CatalogueTool, WrongUseGetsAClearMessageAndLeavesOutAlone) {
    TempDir dir;
    // Gives make an existing output file, so the loop below can tell whether a failed run touched
    // it.
    ASSERT_TRUE(write_whole_file(dir.file("out.data"), "previous").ok());
    struct Case {
        const char* name;
        std::string json;
        std::string message;
    };
    const Case cases[] = {
        {"bad JSON", "[\n  {\"$record\": \"ProductData\",\n   \"fields\": {,}}]", "строка 3, столбец"},
        {"unknown class", R"([{"$record": "Popen", "fields": {}}])", "неизвестный класс «Popen»"},
        {"unknown tag", R"([{"$bytes": "AAAA"}])", "неизвестная пометка «$bytes»"},
        {"set of numbers", R"({"$set": [1]})", "$set"},
        {"tree document without data", R"({"cur_id": null})", "data"},
        {"extra key on a tag", R"({"$set": [], "x": 1})", "лишний ключ «x»"},
        // The program's reader takes these only inside a record.
        {"empty tuple alone", R"([{"$tuple": []}])", "«$tuple»"},
        {"class reference alone", R"([{"a": {"$class": "Colors"}}])", "«$class»"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_whole_file(dir.file("in.json"), c.json).ok());
        ToolRun r = tool({"make", dir.file("in.json"), dir.file("out.data")});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // Input has to be accepted in full before the output is opened for writing. The file is
        // not restored between cases, so one overwrite would make the later ones fail too.
        EXPECT_EQ(*read_whole_file(dir.file("out.data")), "previous") << c.name;
    }
    ToolRun missing = tool({"dump", dir.file("absent.data")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("absent.data"), std::string::npos);
    // No command, a missing operand and an unknown command are wrong use, reported with status 2
    // and the usage text. Status 1 is kept for a proper command whose input fails, such as the
    // absent file above.
    for (auto args : std::vector<std::vector<std::string>>{{}, {"dump"}, {"make", "a"}, {"frobnicate", "x"}}) {
        ToolRun r = tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Использование"), std::string::npos);
    }
}

TEST(CatalogueTool, TheDemoCatalogueLoadsAsAProduct) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "_internal");
    ToolRun made =
        tool({"make", std::string(KESTROVA_SOURCE_DIR) + "/sample/catalogue.json", dir.file("_internal/app.data")});
    ASSERT_EQ(made.status, 0) << made.err;
    // AppData gets the product folder, not the file, and loads the _internal/app.data just made
    // below it.
    AppData app(dir.path().string());
    ASSERT_TRUE(app.load_data());
    auto product = app.product();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->short_name(), "physics7");
    EXPECT_FALSE(product->tree()->empty());
    std::set<std::string> types;
    walk_tree(*product->tree(), [&](const Mapping& node) {
        // find gives a null pointer for a node without a type, and as_text is called only once the
        // value is known to be text.
        if (const Value* t = node.find("type"); t && t->is_text()) types.emplace(t->as_text());
    });
    // The spelling "hiden" is the one the catalogue data uses and must stay. Further types in the
    // demo do not fail the test, but losing one of these does.
    for (const char* type : {"lesson", "table", "model", "obj3d", "compendium", "folder", "hiden", "build"})
        EXPECT_TRUE(types.contains(type)) << type;
}
