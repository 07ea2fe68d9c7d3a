/*
 * Checks the tree document from two sides: the maps it derives from its nodes by id, and its round
 * trip through a file. Saving turns the document into JSON text and wraps that text in an object
 * stream, so the file tests peel or build both layers by hand to reach states save() does not
 * produce. Failure tests fill the document or file first and compare afterwards, since a failed
 * load or save must change nothing and must log exactly two lines.
 */
#include "models/tree_document.hpp"

#include "log_capture.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"
#include "models/whole_file.hpp"
#include "read_only_folder.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

using namespace kestrova::models;
using kestrova::test::LogCapture;
using kestrova::test::TempDir;

namespace {

Value node(std::initializer_list<Mapping::Entry> entries) { return Value(Mapping(entries)); }

// Between them the nodes cover a url that is set, null (t1) and absent (r2), a folder with an
// empty child list, and ids below the top level. Each call builds new values, so a test can edit
// its document and still compare with a fresh forest.
List sample_forest() {
    return List{
        node({{"id", "t1"}, {"label", "Механика"}, {"url", nullptr}, {"type", "folder"}, {"parent", nullptr},
              {"children", List{
                  node({{"id", "r1"}, {"label", "Скорость"}, {"url", "/resources/speed.html"}, {"type", "lesson"}, {"parent", "t1"}}),
                  node({{"id", "f1"}, {"label", "Пусто"}, {"type", "folder"}, {"parent", "t1"}, {"children", List{}}}),
              }}}),
        node({{"id", "r2"}, {"label", "Без адреса"}, {"parent", nullptr}}),
        node({{"id", "b1"}, {"label", "Закладка"}, {"url", "/resources/a.html"}, {"type", nullptr}}),
    };
}

}  // namespace

TEST(TreeMaps, FollowTheWalkRules) {
    BaseData doc;
    *doc.data = sample_forest();
    const IdMap urls = doc.id_url_dict();
    EXPECT_EQ(urls.get("r1"), Value("/resources/speed.html"));
    EXPECT_TRUE(urls.contains("t1")) << "a present null enters the map";
    EXPECT_TRUE(urls.get("t1").is_null());
    EXPECT_FALSE(urls.contains("r2")) << "an absent key stays out";
    // get() gives null both for a stored null and for a missing id, so only contains() tells t1
    // from r2.
    EXPECT_TRUE(urls.get("r2").is_null());
    EXPECT_TRUE(urls.get("nobody").is_null());

    EXPECT_EQ(doc.id_par_dict().get("r1"), Value("t1"));
    EXPECT_EQ(doc.id_name_dict().get("f1"), Value("Пусто"));
}

TEST(TreeMaps, LaterDuplicatesDecide) {
    BaseData doc;
    *doc.data = List{node({{"id", "x"}, {"url", "/resources/first.html"}}),
                     node({{"id", "x"}, {"url", nullptr}}),
                     node({{"id", "y"}, {"url", "/resources/y.html"}}),
                     node({{"id", "y"}, {"label", "no url"}})};
    const IdMap urls = doc.id_url_dict();
    EXPECT_TRUE(urls.get("x").is_null()) << "the later null wins";
    EXPECT_EQ(urls.get("y"), Value("/resources/y.html")) << "a later node without the key changes nothing";
}

TEST(TreeMaps, AreComputedAfreshAndWalkDeepTreesWithoutRecursion) {
    BaseData doc;
    *doc.data = sample_forest();
    EXPECT_TRUE(doc.id_url_dict().get("new").is_null());
    // The first map was taken before this node existed; the second call must see it, which a
    // cached map would not.
    doc.data->push_back(node({{"id", "new"}, {"url", "/resources/new.html"}}));
    EXPECT_EQ(doc.id_url_dict().get("new"), Value("/resources/new.html"));

    Value chain = node({{"id", "leaf"}, {"url", "/resources/deep.html"}});
    // Each pass makes the chain so far the only child of a new node, which leaves the leaf 200,000
    // levels down.
    for (int i = 0; i < 200000; ++i) chain = node({{"id", "n" + std::to_string(i)}, {"children", List{chain}}});
    List forest{chain};
    EXPECT_EQ(map_ids_to(forest, "url").get("leaf"), Value("/resources/deep.html"));
    // Drop this handle first, so that forest is the last owner and clear() really tears the chain
    // down.
    chain = Value{};
    forest.clear();  // destroying it must not recurse per level either
}

TEST(Values, AssigningAPartOfAValueToItKeepsThePart) {
    Value tree(List{Value(Mapping{{"id", "child"}, {"label", "Длинная подпись, хранимая отдельно от значения"}})});
    // The source lives inside the target's own list. An assignment that released the old content
    // before taking the new would read freed memory; the copy below runs the same risk.
    tree = std::move(tree.list()[0]);
    ASSERT_TRUE(tree.is_mapping());
    EXPECT_EQ(tree.mapping().get("label"), Value("Длинная подпись, хранимая отдельно от значения"));
    Value again(List{Value(List{1, 2})});
    again = again.list()[0];
    EXPECT_EQ(again, Value(List{1, 2}));
}

TEST(TreeFile, SavesTheFiveKeysInOrderAndLoadsThemBack) {
    TempDir dir;
    BaseData doc;
    doc.cur_id = "r1";
    doc.name_cur = "Скорость";
    *doc.data = sample_forest();
    ASSERT_TRUE(doc.save(dir.file("my_lesson.m")));

    auto stream = read_stream_file(dir.file("my_lesson.m"));
    ASSERT_TRUE(stream.ok() && stream->is_text());
    auto json = parse_json(stream->as_text());
    ASSERT_TRUE(json.ok());
    std::vector<std::string> keys;
    for (const auto& [k, v] : json->mapping()) keys.emplace_back(k);
    // name_par and url were never set, yet their keys are written too.
    EXPECT_EQ(keys, (std::vector<std::string>{"cur_id", "name_cur", "name_par", "data", "url"}));

    BaseData loaded;
    // Holds the list from before the load, so the comparison below is of pointers and not of
    // content.
    const ListPtr list = loaded.data;
    ASSERT_TRUE(loaded.load(dir.file("my_lesson.m")));
    EXPECT_EQ(loaded.data, list) << "the node list is kept, only its content replaced";
    EXPECT_EQ(*loaded.data, sample_forest());
    EXPECT_EQ(loaded.cur_id, Value("r1"));
    EXPECT_EQ(loaded.name_cur, Value("Скорость"));
    EXPECT_TRUE(loaded.name_par.is_null());
    // Node keys keep their own order.
    const auto& first = (*loaded.data)[0].mapping().entries();
    EXPECT_EQ(first.front().first, "id");
    EXPECT_EQ(first.back().first, "children");
}

TEST(TreeFile, FurtherKeysLoadButAreNotWrittenBack) {
    TempDir dir;
    const std::string path = dir.file("my_bookmarks.m");
    ASSERT_TRUE(write_stream_file(path, Value(R"({"extra":1,"data":[{"id":"a","label":"A"}],"url":"u"})")).ok());
    BaseData doc;
    ASSERT_TRUE(doc.load(path));
    EXPECT_EQ(doc.url, Value("u"));
    EXPECT_TRUE(doc.cur_id.is_null());
    ASSERT_TRUE(doc.save(path));
    EXPECT_EQ(read_stream_file(path)->as_text().find("extra"), std::string::npos);
}

TEST(TreeFile, DamagedFilesLeaveTheDocumentAsItWas) {
    TempDir dir;
    struct Case {
        const char* name;
        // The raw field decides: when it is empty, content is written as a proper stream.
        Value content;  // null: raw bytes below
        std::string raw;
    };
    // The cases fail at successively deeper checks, except the last, whose text announces five
    // bytes and holds two. Its literal is split because "\x05ab" would be read as a single hex
    // escape.
    const Case cases[] = {
        {"not a text", Value(List{}), ""},
        {"not JSON", Value("{oops"), ""},
        {"a JSON list", Value("[1,2]"), ""},
        {"no data", Value(R"({"cur_id":"a"})"), ""},
        {"data not a list", Value(R"({"data":{}})"), ""},
        {"data of non-objects", Value(R"({"data":[1]})"), ""},
        {"damaged stream", Value{}, "\x80\x04\x8C\x05" "ab"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("f.m");
        if (c.raw.empty()) ASSERT_TRUE(write_stream_file(path, c.content).ok());
        else ASSERT_TRUE(write_whole_file(path, c.raw).ok());
        BaseData doc;
        // Set beforehand so that a partial load shows: the "no data" file has a usable cur_id of
        // "a", which must not replace "keep".
        doc.cur_id = "keep";
        *doc.data = sample_forest();
        LogCapture log;
        EXPECT_FALSE(doc.load(path)) << c.name;
        EXPECT_EQ(doc.cur_id, Value("keep")) << c.name;
        EXPECT_EQ(*doc.data, sample_forest()) << c.name;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], "warning Ошибка загрузки " + path);
        EXPECT_FALSE(lines[1].empty());
    }
    BaseData doc;
    LogCapture log;
    EXPECT_FALSE(doc.load(dir.file("missing.m")));
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(TreeFile, FailedSaveWarnsTwiceAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("my_lesson.m");
    BaseData doc;
    *doc.data = sample_forest();
    ASSERT_TRUE(doc.save(path));
    const std::string before = *read_whole_file(path);
    // Makes the document differ from the file; otherwise a save that went through would write the
    // same content and pass the last check unnoticed.
    doc.data->clear();
    // The lambda runs in a forked child, where a failed EXPECT would not reach this process, so
    // everything is folded into one bool and returned as the exit status. For an ordinary user, a
    // read-only folder stops files being created or renamed in it, but not writes into an existing
    // writable file.
    const int status = kestrova::test::in_read_only_folder(dir.path(), [&] {
        LogCapture log;
        const bool saved = doc.save(path);
        const auto lines = log.lines();
        return !saved && lines.size() == 2 && lines[0] == "warning Ошибка сохранения " + path;
    });
    // 1 means the check returned false, 2 that the child did not exit normally, 3 that it could
    // not give up root.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*read_whole_file(path), before);
}
