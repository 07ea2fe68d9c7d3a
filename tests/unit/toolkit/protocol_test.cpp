/*
 * Feeds literal JSON to protocol::parse_client_message and checks which alternative of the
 * returned variant comes back, then checks that server messages turn into text that can be parsed
 * again. Input the parser will not accept shows up as protocol::Malformed, so the tests look at
 * the alternative held rather than catch exceptions. Two tests use extreme nesting, one to guard
 * the call stack and the other to guard peak memory. The tests share no state and may run in any
 * order.
 */
#include "toolkit/protocol.hpp"

#include "process_memory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::toolkit {
namespace {

TEST(Protocol, ReadsEventsScriptResultsAndLeaving) {
    auto event = protocol::parse_client_message(R"({"type":"event","id":7,"name":"update:selected","args":["n1"]})");
    // The alternative is asserted before std::get, which throws std::bad_variant_access on a
    // mismatch; ASSERT ends the test with a plain failure instead.
    ASSERT_TRUE(std::holds_alternative<protocol::ClientEvent>(event));
    EXPECT_EQ(std::get<protocol::ClientEvent>(event).element, 7);
    EXPECT_EQ(std::get<protocol::ClientEvent>(event).args, Json::array({"n1"}));

    auto value = protocol::parse_client_message(R"({"type":"js_result","request":3,"value":{"a":[1,2]}})");
    ASSERT_TRUE(std::holds_alternative<protocol::ClientJsResult>(value));
    EXPECT_EQ(*std::get<protocol::ClientJsResult>(value).value, Json({{"a", {1, 2}}}));

    // With neither "value" nor "error" in the message, value still holds something to dereference,
    // a JSON null. A script that returned nothing thus reads as null and not as a malformed
    // message.
    auto undefined = protocol::parse_client_message(R"({"type":"js_result","request":4})");
    EXPECT_TRUE(std::get<protocol::ClientJsResult>(undefined).value->is_null());

    auto error = protocol::parse_client_message(R"({"type":"js_result","request":5,"error":"x is not defined"})");
    EXPECT_EQ(std::get<protocol::ClientJsResult>(error).error, "x is not defined");

    // The text of a piece is only a fragment: after one level of unescaping it is {"ty, which is
    // not JSON by itself. The parser must hand it over as it stands and not try to read it.
    auto piece = protocol::parse_client_message(R"({"type":"piece","index":1,"count":3,"text":"{\"ty"})");
    ASSERT_TRUE(std::holds_alternative<protocol::ClientPiece>(piece));
    EXPECT_EQ(std::get<protocol::ClientPiece>(piece).index, 1u);
    EXPECT_EQ(std::get<protocol::ClientPiece>(piece).count, 3u);
    EXPECT_EQ(std::get<protocol::ClientPiece>(piece).text, R"({"ty)");

    EXPECT_TRUE(std::holds_alternative<protocol::ClientLeave>(protocol::parse_client_message(R"({"type":"leave"})")));

    auto screen = protocol::parse_client_message(
        R"({"type":"first_screen","markup":"<div>Т</div>","bodyClass":"desktop","bodyStyle":"","width":1280,"height":800})");
    ASSERT_TRUE(std::holds_alternative<protocol::ClientFirstScreen>(screen));
    const FirstScreen& first = std::get<protocol::ClientFirstScreen>(screen).screen;
    EXPECT_EQ(first.markup, "<div>Т</div>");
    EXPECT_EQ(first.body_class, "desktop");
    EXPECT_EQ(first.body_style, "");
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 800);
    // The type has to match as a whole word: "leaves" begins with the accepted "leave" and is
    // still malformed.
    EXPECT_TRUE(std::holds_alternative<protocol::Malformed>(protocol::parse_client_message(R"({"type":"leaves"})")));
}

TEST(Protocol, RefusesMalformedClientInput) {
    // Most entries are an accepted message with one thing wrong, so a failure points at one check.
    // Indexes count from zero, so with count 2 only 0 and 1 pass and index 2 is refused.
    // 99999999999 does not fit in 32 bits and must not be cut down to a smaller number. A height
    // of 1e9 would fit in 32 bits, so fitting the integer type is not enough for a screen size.
    // Ids and sizes sent as strings are not converted.
    const std::vector<std::string> bad = {
        "",
        "not json",
        "[1,2]",
        R"({"id":1})",
        R"({"type":5})",
        R"({"type":"event","name":"click"})",
        R"({"type":"event","id":"1","name":"click"})",
        R"({"type":"event","id":1})",
        R"({"type":"event","id":-1,"name":"click"})",
        R"({"type":"event","id":99999999999,"name":"click"})",
        R"({"type":"event","id":1,"name":"click","args":{"a":1}})",
        R"({"type":"js_result","value":1})",
        R"({"type":"js_result","request":"1","value":1})",
        R"({"type":"shutdown"})",
        R"({"type":"piece","index":0,"count":2})",
        R"({"type":"piece","index":2,"count":2,"text":"x"})",
        R"({"type":"piece","index":-1,"count":2,"text":"x"})",
        R"({"type":"piece","index":0,"count":"2","text":"x"})",
        R"({"type":"piece","index":0,"count":2,"text":5})",
        R"({"type":"first_screen","bodyClass":"","bodyStyle":"","width":1,"height":1})",
        R"({"type":"first_screen","markup":5,"bodyClass":"","bodyStyle":"","width":1,"height":1})",
        R"({"type":"first_screen","markup":"","bodyStyle":"","width":1,"height":1})",
        R"({"type":"first_screen","markup":"","bodyClass":"","width":1,"height":1})",
        R"({"type":"first_screen","markup":"","bodyClass":"","bodyStyle":"","width":0,"height":1})",
        R"({"type":"first_screen","markup":"","bodyClass":"","bodyStyle":"","width":1,"height":-5})",
        R"({"type":"first_screen","markup":"","bodyClass":"","bodyStyle":"","width":"1","height":1})",
        R"({"type":"first_screen","markup":"","bodyClass":"","bodyStyle":"","width":1,"height":1e9})",
        R"({"type":"first_screen","markup":"","bodyClass":"","bodyStyle":"","width":99999999999,"height":1})",
    };
    for (const auto& text : bad)
        EXPECT_TRUE(std::holds_alternative<protocol::Malformed>(protocol::parse_client_message(text))) << text;
}

TEST(Protocol, RefusesDeepNestingWithoutRecursion) {
    // A parser that calls itself for each bracket would need 200000 nested calls here and could
    // run out of stack, which would kill the test program instead of failing one check.
    const std::size_t levels = 200000;
    std::string deep = R"({"type":"event","id":1,"name":"update:modelValue","args":[)";
    deep += std::string(levels, '[') + std::string(levels, ']') + "]}";
    EXPECT_TRUE(std::holds_alternative<protocol::Malformed>(protocol::parse_client_message(deep)));

    // Ten levels inside args still parse, so a nesting limit has to leave room for ordinary event
    // arguments.
    std::string fine = R"({"type":"event","id":1,"name":"x","args":[)";
    fine += std::string(10, '[') + std::string(10, ']') + "]}";
    EXPECT_TRUE(std::holds_alternative<protocol::ClientEvent>(protocol::parse_client_message(fine)));
}

TEST(Protocol, TooDeepAValueIsNeverBuilt) {
    // A message of a megabyte, nearly all of it nested lists: as a tree, hundreds of MiB.
    const std::size_t levels = 500000;
    std::string deep = R"({"type":"event","id":1,"name":"x","args":[)";
    deep += std::string(levels, '[') + std::string(levels, ']') + "]}";
    // The reset comes after the text is built, so its million brackets already count in the
    // starting level and growth covers the parsing alone. Where the reset fails, an older, higher
    // peak could hide the growth, so the test is skipped.
    if (!test::reset_peak_resident()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const double before = test::peak_resident_mib();
    EXPECT_TRUE(std::holds_alternative<protocol::Malformed>(protocol::parse_client_message(deep)));
    const double growth = test::peak_resident_mib() - before;
    EXPECT_LT(growth, 16.0) << "peak grew by " << growth << " MiB";
}

TEST(Protocol, TextOfAMessageSurvivesInvalidUtf8) {
    // The byte 0xFF occurs nowhere in valid UTF-8. Parsing the result again shows that the output
    // is well-formed JSON, and finding "bad" shows that the readable part of the text was kept.
    const Json message = protocol::notify(std::string("bad \xFF byte"), "negative");
    const auto text = protocol::to_text(message);
    EXPECT_NE(text.find("bad"), std::string::npos);
    Json parsed;
    EXPECT_NO_THROW(parsed = Json::parse(text));
}

}  // namespace
}  // namespace kestrova::toolkit
