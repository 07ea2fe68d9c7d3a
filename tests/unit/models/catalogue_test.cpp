/*
 * Writes catalogue files into a temporary installation folder, loads them through AppData and
 * checks what is filled in, kept, refused and saved back. product_record builds the records and
 * Installation the folder with the path of app.data. A test writes the file first, then creates
 * AppData on the folder and calls load_data, after which product() and data show the outcome.
 * Refused loads report on standard output while a failed save is logged, so the tests capture the
 * two in different ways.
 */
#include "models/catalogue.hpp"
#include "models/object_stream.hpp"
#include "models/whole_file.hpp"

#include "log_capture.hpp"
#include "read_only_folder.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova::models;
using kestrova::test::LogCapture;
using kestrova::test::TempDir;

namespace {

// Builds a product record as it would stand in the file. Without the optional part it has no
// color, save_state or version, which lets a test see the defaults. The order of the fields
// matters: date_build is the sixth set, and the write-back test looks for it at index 5.
Value product_record(const std::string& short_name, bool with_optional = true) {
    Record r;
    r.built = true;
    r.fields.set("uid", "phys7");
    r.fields.set("app_uid", "kestrova-phys7");
    r.fields.set("name", "Физика. 7 класс");
    r.fields.set("short_name", short_name);
    r.fields.set("made_with", "генератор 2.1");  // a field the tables do not list
    r.fields.set("date_build", "");
    r.fields.set("tree", List{Value(Mapping{{"id", "t1"}, {"label", "Механика"}, {"children", List{}}})});
    if (with_optional) {
        Record colors;
        colors.class_name = ClassName::Colors;
        colors.built = true;
        colors.fields.set("primary", "#123456");
        colors.extra_state.set("__extra__", Value{});
        r.fields.set("color", Value(std::move(colors)));
        // The opposite of the default, so a loaded false proves that the stored value was read.
        r.fields.set("save_state", false);
        r.fields.set("version", "2.0.1");
    }
    // Three state entries beside the fields, holding a null, a text set and a mapping. The
    // catalogue has to carry them through a load and save even though the tests never read them
    // through the product.
    r.extra_state.set("__extra__", Value{});
    r.extra_state.set("__fields_set__", TextSet{"uid", "name"});
    r.extra_state.set("__private__", Value(Mapping{{"k", 1}}));
    return Value(std::move(r));
}

// An empty program folder. The constructor creates "_internal" at once because data_file() lies in
// it and the tests write there before AppData exists.
struct Installation {
    TempDir dir;
    Installation() { std::filesystem::create_directories(dir.path() / "_internal"); }
    [[nodiscard]] std::string app_path() const { return dir.path().string(); }
    [[nodiscard]] std::string data_file() const { return dir.file("_internal/app.data"); }
};

}  // namespace

TEST(Catalogue, LoadsRecordsWithDefaultsForWhatIsMissing) {
    Installation inst;
    // The record is written without its optional fields, so the version, save_state and colours
    // expected below can come only from defaults.
    ASSERT_TRUE(write_stream_file(inst.data_file(), Value(List{product_record("phys7", false)})).ok());
    AppData app(inst.app_path());
    ASSERT_TRUE(app.load_data().has_value());
    auto product = app.product();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->version(), "9.0.0");
    EXPECT_TRUE(product->save_state());
    EXPECT_FALSE(product->dev());
    EXPECT_EQ(product->color().primary, "#1f6bc1");
    EXPECT_EQ(product->color().warning, "#f2c037");
    EXPECT_EQ(product->short_name(), "phys7");
    // p_name was never set in the record and has no default either, so it reads as absent and not
    // as an empty text.
    EXPECT_FALSE(product->p_name().has_value());
    EXPECT_TRUE(app.name_cur.is_null());
}

TEST(Catalogue, WritesBackEveryFieldAndStateEntryUnchanged) {
    Installation inst;
    // Two records, though only the first is edited, so the comparison at the end also shows that
    // the second came through untouched.
    const Value original(List{product_record("phys7"), product_record("second")});
    ASSERT_TRUE(write_stream_file(inst.data_file(), original).ok());
    AppData app(inst.app_path());
    ASSERT_TRUE(app.load_data());
    ASSERT_EQ(app.data.size(), 2u);
    EXPECT_EQ(app.product()->color().primary, "#123456");
    EXPECT_FALSE(app.product()->save_state());

    // The only changes: a mark on a product node, through the shared tree list, and the date.
    const ListPtr tree = app.product()->tree();
    EXPECT_EQ(tree, app.product()->tree()) << "the record's own list, not a copy";
    (*tree)[0].mapping().set("icon", "bookmark");
    app.product()->set_date_build("20.05.2024");
    ASSERT_TRUE(app.save_data());

    auto reread = read_stream_file(inst.data_file());
    ASSERT_TRUE(reread.ok());
    // The expected value is built apart from AppData: a deep copy of the original with the same
    // two edits made by hand. Comparing whole values then covers the unlisted made_with field and
    // the extra state too.
    Value expected = deep_copy(original);
    Record& first = expected.list()[0].record();
    first.fields.find("tree")->list()[0].mapping().set("icon", "bookmark");
    first.fields.set("date_build", "20.05.2024");
    EXPECT_EQ(*reread, expected);
    // Field order is kept: date_build stays where it was.
    std::vector<std::string> order;
    for (const auto& [k, v] : reread->list()[0].record().fields) order.emplace_back(k);
    EXPECT_EQ(order[5], "date_build");
}

TEST(Catalogue, MissingOrDamagedFilesTakeNothing) {
    Installation inst;
    AppData app(inst.app_path());
    // A record placed in memory beforehand. A failed load must leave it there, so the size stays 1
    // through each refusal below.
    app.data.push_back(product_record("kept"));
    EXPECT_FALSE(app.load_data().has_value()) << "no file";
    EXPECT_EQ(app.data.size(), 1u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first three are well-formed streams whose value is not a list of product records. The
    // last opens a list and ends before the stop code, so decoding itself fails.
    const Case cases[] = {
        {"a single record, not a list", *encode(product_record("x"))},
        {"a list of texts", *encode(Value(List{"x"}))},
        {"a colours record in the list", *encode(Value(List{Value(Record{ClassName::Colors, {}, {}, true})}))},
        {"damaged", "\x80\x04\x5D"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_whole_file(inst.data_file(), c.bytes).ok());
        testing::internal::CaptureStdout();
        EXPECT_FALSE(app.load_data().has_value()) << c.name;
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the very start, so this tests that the printed
        // message begins with the word for an error.
        EXPECT_EQ(out.rfind("Ошибка ", 0), 0u) << c.name << ": " << out;
        EXPECT_EQ(app.data.size(), 1u) << c.name;
    }
    // An empty list is valid and replaces the record kept so far, after which product() has
    // nothing to return.
    ASSERT_TRUE(write_stream_file(inst.data_file(), Value(List{})).ok());
    EXPECT_TRUE(app.load_data().has_value()) << "an empty list is a catalogue";
    EXPECT_FALSE(app.product().has_value());
}

// Two fields become paths: the user's folder under ~/kestrova and the icon file.
TEST(Catalogue, FieldsThatMakePathsMustStayInTheirFolders) {
    struct Case {
        const char* field;
        Value value;
        bool accepted;
    };
    // A short_name must be one folder name, so separators of either kind are refused, while an
    // icon may have folders but no ".." step. Dots inside a longer name do no harm: "..x" and
    // "a..b/c.." pass. Null is accepted for both, the empty text just for the icon. Rows with an
    // embedded null byte give their length, as the literal would otherwise end there.
    const Case cases[] = {
        {"short_name", "physics7", true},
        {"short_name", "Физика 7 (2024)", true},
        {"short_name", "..x", true},
        {"short_name", nullptr, true},
        {"short_name", "../../../tmp/x", false},
        {"short_name", "..", false},
        {"short_name", ".", false},
        {"short_name", "", false},
        {"short_name", "a/b", false},
        {"short_name", "/tmp", false},
        {"short_name", "a\\b", false},
        {"short_name", std::string_view("a\0b", 3), false},
        {"icon", "_internal/icon.png", true},
        {"icon", "icons/../icon.png", false},
        {"icon", "a..b/c..", true},
        {"icon", "", true},
        {"icon", nullptr, true},
        {"icon", "../../../../etc/passwd", false},
        {"icon", "_internal/..", false},
        {"icon", "/etc/passwd", false},
        {"icon", std::string_view("icon.png\0.txt", 13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + (c.value.is_text() ? std::string(c.value.as_text()) : "null"));
        Installation inst;
        Value product = product_record("phys7");
        // Replaces the short_name the record already has, or adds an icon, which it lacks.
        product.record().fields.set(c.field, c.value);
        // The faulty record need not be the first: the whole catalogue is refused.
        ASSERT_TRUE(write_stream_file(inst.data_file(), Value(List{product_record("first"), product})).ok());
        AppData app(inst.app_path());
        testing::internal::CaptureStdout();
        const bool loaded = app.load_data().has_value();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded, c.accepted) << out;
        // All or nothing: a refused catalogue leaves data empty and does not keep the good first
        // record.
        EXPECT_EQ(app.data.size(), c.accepted ? 2u : 0u);
        if (!c.accepted) {
            EXPECT_EQ(out.rfind("Ошибка ", 0), 0u) << out;
            EXPECT_NE(out.find(c.field), std::string::npos) << out;
        }
    }
}

TEST(Catalogue, ReadOnlyProgramFolderLogsAndKeepsTheFile) {
    Installation inst;
    ASSERT_TRUE(write_stream_file(inst.data_file(), Value(List{product_record("phys7")})).ok());
    const std::string before = *read_whole_file(inst.data_file());
    AppData app(inst.app_path());
    ASSERT_TRUE(app.load_data());
    (*app.product()->tree())[0].mapping().set("icon", "bookmark");
    // The checks on the log sit inside the lambda because LogCapture puts the previous logger back
    // when it is destroyed at the lambda's end. They leave it as one bool.
    const int status = kestrova::test::in_read_only_folder(inst.dir.path() / "_internal", [&] {
        LogCapture log;
        const bool saved = app.save_data();
        const auto lines = log.lines();
        return !saved && lines.size() == 2 && lines[0] == "error Ошибка сохранения app.data";
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*read_whole_file(inst.data_file()), before);
    // A failed save must not undo the edit: the mark stays in the loaded tree while the file keeps
    // its old bytes.
    EXPECT_EQ((*app.product()->tree())[0].mapping().get("icon"), Value("bookmark")) << "marks last in memory";
}
