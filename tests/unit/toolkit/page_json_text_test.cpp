/*
 * Covers props given as ready JSON text instead of a Json value. Rendering yields the initial
 * data, to_text() turns it into the text for the client with the stored JSON in place, and after a
 * socket is attached, changes go out as updates once the loop runs. The tests parse these outputs
 * and compare single element records, including when a text is sent again and when the record only
 * says to keep it.
 */
#include "toolkit/page.hpp"
#include "toolkit/page_html.hpp"

#include "recording_socket.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

using testing::RecordingSocket;
using testing::settle;

// The label contains a closing script tag, so the same text tests both the JSON and its escaping
// in HTML.
const std::string nodes_text = R"([{"id":"a","label":"Тема </script><b>","children":[{"id":"b","label":"Ресурс"}]}])";

class PageJsonTextTest : public ::testing::Test {
protected:
    // The record of an element in a parsed message or initial data.
    static Json record_of(const Json& records, const Element& element) {
        for (const auto& record : records)
            if (record["id"] == element.id()) return record;
        // Null stands for an element without a record in the list.
        return Json();
    }

    boost::asio::io_context loop;
    std::shared_ptr<Page> page = std::make_shared<Page>(loop, "p1");
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
};

TEST_F(PageJsonTextTest, TheInitialDataCarriesTheTextAsJsonAndTheHtmlStaysSafe) {
    // nodes starts as an ordinary empty array, so the next line also shows that a text replaces a
    // value set earlier. The key node-key appears in the record as nodeKey.
    auto& tree = page->add("q-tree").props({{"node-key", "id"}, {"nodes", Json::array()}});
    tree.prop_json("nodes", nodes_text);
    page->title("Дерево");
    const Json data = PageTransport::render(*page);
    const std::string text = PageTransport::to_text(*page, data);

    const Json parsed = Json::parse(text);
    const Json record = record_of(parsed["elements"], tree);
    EXPECT_EQ(record["props"], Json({{"nodeKey", "id"}, {"nodes", Json::parse(nodes_text)}}));

    const std::string html = render_page_html("<script>{{PAGE_DATA}}</script><title>{{TITLE}}</title>", text, "Дерево");
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    // The tag is still in the data, but its angle brackets are written as JSON escapes, which a
    // parser turns back into the same characters.
    EXPECT_NE(html.find("\\u003c/script\\u003e"), std::string::npos);
    EXPECT_NE(html.find("<title>Дерево</title>"), std::string::npos);
}

TEST_F(PageJsonTextTest, AnUpdateCarriesTheTextToo) {
    auto& tree = page->add("q-tree");
    tree.prop_json("nodes", "[]");
    PageTransport::render(*page);
    PageTransport::attach(*page, socket);

    tree.prop_json("nodes", nodes_text);
    tree.prop("selected", "b");
    settle(loop);
    // Both props change before the loop runs, so they travel together in one update.
    ASSERT_EQ(socket->of_type("update").size(), 1u);
    const Json record = record_of(socket->of_type("update")[0]["elements"], tree);
    EXPECT_EQ(record["props"]["nodes"], Json::parse(nodes_text));
    EXPECT_EQ(record["props"]["selected"], "b");
    EXPECT_EQ(*tree.prop_json("nodes"), nodes_text);
}

TEST_F(PageJsonTextTest, ATextGoesOutOnceAndLaterRecordsSayToKeepIt) {
    auto& tree = page->add("q-tree");
    tree.prop_json("nodes", nodes_text);
    // Producing the initial text counts as sending nodes, which is why the first update below may
    // leave it out.
    const Json initial = Json::parse(PageTransport::to_text(*page, PageTransport::render(*page)));
    EXPECT_EQ(record_of(initial["elements"], tree)["props"]["nodes"], Json::parse(nodes_text));
    PageTransport::attach(*page, socket);

    // Changing another prop sends the element's record again. Without keep, the client couldn't
    // tell an unchanged nodes from a removed one.
    tree.prop("selected", "b");
    settle(loop);
    Json record = record_of(socket->of_type("update").back()["elements"], tree);
    EXPECT_FALSE(record["props"].contains("nodes"));
    EXPECT_EQ(record["keep"], Json::array({"nodes"}));

    // A new text goes out again, once.
    tree.prop_json("nodes", "[]");
    settle(loop);
    record = record_of(socket->of_type("update").back()["elements"], tree);
    EXPECT_EQ(record["props"]["nodes"], Json::array());
    EXPECT_FALSE(record.contains("keep"));
}

TEST_F(PageJsonTextTest, SettingThePropOtherwiseReplacesTheText) {
    auto& tree = page->add("q-tree");
    tree.prop_json("nodes", nodes_text);
    tree.prop("nodes", Json::array({{{"id", "z"}}}));
    // A prop is held either as a value or as a text: the getter of the form not in use gives a
    // null pointer here, and a null Json for the value below.
    EXPECT_EQ(tree.prop_json("nodes"), nullptr);
    EXPECT_EQ(tree.prop("nodes"), Json::array({{{"id", "z"}}}));

    tree.prop_json("nodes", "[1,2]");
    EXPECT_EQ(tree.prop("nodes"), Json());
    tree.remove_prop("nodes");
    EXPECT_EQ(tree.prop_json("nodes"), nullptr);
    const Json parsed = Json::parse(PageTransport::to_text(*page, PageTransport::render(*page)));
    EXPECT_FALSE(record_of(parsed["elements"], tree)["props"].contains("nodes"));
}

TEST_F(PageJsonTextTest, ATextThatLooksLikeAMarkButLacksThePagesTokenStaysText) {
    auto& tree = page->add("q-tree");
    tree.prop_json("nodes", nodes_text);
    // The literal is split after \x1f because a hex escape takes in all the hex digits that
    // follow, so the zeros would otherwise become part of it. The tree's real id and prop name
    // leave the token as the only difference.
    auto& label = page->add("div").text("\x1f" "00000000000000000000000000000000|" + std::to_string(tree.id()) + "|nodes\x1f");
    const Json parsed = Json::parse(PageTransport::to_text(*page, PageTransport::render(*page)));
    EXPECT_EQ(record_of(parsed["elements"], label)["text"], label.text());
    EXPECT_EQ(record_of(parsed["elements"], tree)["props"]["nodes"], Json::parse(nodes_text));
}

}  // namespace
}  // namespace kestrova::toolkit
