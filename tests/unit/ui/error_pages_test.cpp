/*
 * Checks the HTML error pages over real HTTP: a fixture starts a live server with the error pages
 * installed, a static folder and a route that throws, and each test sends GET requests to it. The
 * page data embedded in the answer is parsed to JSON, and a helper flattens its element tree into
 * tag, classes and text, so tests compare what a reader would see, in order. Layout details such
 * as margins and colours are read from the raw element records instead.
 */
#include "ui/error_pages/error_pages.hpp"

#include "toolkit/live_server.hpp"
#include "ui/error_pages/support_settings.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

using testing::http_request;
using testing::LiveServer;
using testing::page_data_of;

struct Line {
    std::string tag;
    std::string classes;
    std::string text;
};

// The visible lines of an error page, in order, from the HTML's initial tree.
std::vector<Line> lines_of(const Json& data) {
    // Elements refer to their children by id, so they are indexed first; at() then throws on an id
    // with no record, which fails the test.
    std::map<int, Json> by_id;
    for (const auto& record : data["elements"]) by_id[record["id"].get<int>()] = record;
    const Json& root = by_id.at(data["root"].get<int>());
    // Only the root's first child is walked, and only one level deep: its direct children are the
    // page's lines.
    const Json& column = by_id.at(root["children"][0].get<int>());
    std::vector<Line> lines;
    for (const auto& id : column["children"]) {
        const Json& record = by_id.at(id.get<int>());
        // A button carries its caption in the label prop, not in text; an element with neither
        // classes nor text yields empty strings.
        const std::string text = record["tag"] == "q-btn" ? record["props"]["label"].get<std::string>()
                                                          : record.value("text", std::string());
        lines.push_back({record["tag"], record.value("classes", std::string()), text});
    }
    return lines;
}

class ErrorPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::install_error_pages(live.server(), live.host());
        // Serves this test folder itself, so CMakeLists.txt exists under the prefix and
        // missing.html must not.
        live.server().static_route("/resources", KESTROVA_SOURCE_DIR "/tests/unit/ui");
        live.server().route("/fails", [](const http::Request&) -> boost::asio::awaitable<http::Response> {
            throw std::runtime_error("сбой");
            // Never reached, but it makes the lambda a coroutine: the throw then happens when the
            // handler is awaited, not when it is called.
            co_return http::Response{};
        });
        live.start();
    }
    LiveServer live;
};

TEST_F(ErrorPagesTest, NotFoundPageSaysWhatIsMissingAndHowToGetHelp) {
    const std::string support(ui::support_email);
    const std::vector<Line> full_tail = {
        {"div", "text-h5", "Попробуйте переустановить приложение или обратитесь к нам:"},
        {"a", "", support},
        {"q-btn", "", "Понятно"},
    };
    struct Case {
        std::string path;
        std::vector<Line> expected;
    };
    auto full = [&](const std::string& reason) {
        std::vector<Line> lines = {{"div", "text-h3", "Извините контент не найден."}, {"div", "text-h4", reason}};
        lines.insert(lines.end(), full_tail.begin(), full_tail.end());
        return lines;
    };
    const std::vector<Line> short_page = {{"div", "text-h3", "Извините контент не найден."},
                                          {"div", "text-h4", "Ресурс не найден"}};
    // The help reason needs the exact path: /help/more gets the unknown one. The short page goes
    // by a bare prefix, so /resourcesx gets it too.
    const std::vector<Case> cases = {
        {"/help", full("Раздел «Помощь» не доступен")},
        {"/xyz", full("Неизвестная ошибка")},
        {"/help/more", full("Неизвестная ошибка")},
        {"/resources/missing.html", short_page},
        {"/resourcesx", short_page},
        {"/resources", short_page},
    };
    for (const auto& c : cases) {
        const auto answer = http_request(live.port(), "GET", c.path);
        EXPECT_EQ(answer.status, 404) << c.path;
        const auto lines = lines_of(page_data_of(answer.body));
        // Stops here on a length mismatch, as the loop below indexes both lists by the same i.
        ASSERT_EQ(lines.size(), c.expected.size()) << c.path;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].tag, c.expected[i].tag) << c.path << " line " << i;
            EXPECT_EQ(lines[i].classes, c.expected[i].classes) << c.path << " line " << i;
            EXPECT_EQ(lines[i].text, c.expected[i].text) << c.path << " line " << i;
        }
    }
}

TEST_F(ErrorPagesTest, LayoutLinkAndButton) {
    const Json data = page_data_of(http_request(live.port(), "GET", "/help").body);
    std::string column_classes, column_style;
    for (const auto& record : data["elements"]) {
        // Both strings stay empty if no element has the column class, and the checks after the
        // loop then fail.
        if (record.value("classes", std::string()).find("column") != std::string::npos) {
            column_classes = record["classes"];
            column_style = record["style"];
        }
        if (record["tag"] == "a") {
            EXPECT_EQ(record["props"]["href"], "mailto:" + std::string(ui::support_email));
            EXPECT_EQ(record["style"], "margin: 0.75rem");
        }
        if (record["tag"] == "q-btn") {
            EXPECT_EQ(record["props"]["color"], "primary");
            EXPECT_EQ(record["style"], "margin: 2rem");
            EXPECT_EQ(record["events"], Json::array({"click"}));
        }
        // rfind at position 0 is a prefix test, so it takes in text-h3, text-h4 and text-h5 alike.
        if (record.value("classes", std::string()).rfind("text-h", 0) == 0) {
            EXPECT_EQ(record["style"], "margin: 0.75rem");
        }
    }
    EXPECT_NE(column_classes.find("full-width"), std::string::npos);
    EXPECT_NE(column_classes.find("items-center"), std::string::npos);
    EXPECT_NE(column_classes.find("bg-white"), std::string::npos);
    EXPECT_EQ(column_style, "padding-top: 5rem; padding-bottom: 5rem; gap: 0");
    EXPECT_TRUE(data["colors"].empty());  // the toolkit's default colours
}

TEST_F(ErrorPagesTest, FailedRequestGetsTheErrorPage) {
    const auto answer = http_request(live.port(), "GET", "/fails");
    EXPECT_EQ(answer.status, 500);
    const Json data = page_data_of(answer.body);
    const auto lines = lines_of(data);
    // Exactly three lines means no reason line and no button, unlike the full not-found page with
    // its five.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].classes, "text-h3");
    EXPECT_EQ(lines[0].text, "Извините возникла проблема.");
    EXPECT_EQ(lines[1].classes, "text-h5");
    EXPECT_EQ(lines[1].text, "Попробуйте переустановить приложение или обратитесь к нам:");
    EXPECT_EQ(lines[2].text, std::string(ui::support_email));
    EXPECT_EQ(data.dump().find("bg-white"), std::string::npos);  // no background of its own
}

TEST_F(ErrorPagesTest, ExistingResourceIsServedNotTheErrorPage) {
    const auto answer = http_request(live.port(), "GET", "/resources/CMakeLists.txt");
    EXPECT_EQ(answer.status, 200);
    // This word comes from the CMakeLists.txt beside this test, so renaming it there breaks the
    // check.
    EXPECT_NE(answer.body.find("kestrova_unit_test"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::toolkit
