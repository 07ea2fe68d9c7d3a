// Client messages longer than one WebSocket message, sent in pieces and joined by the
// page: a large editor value reaches its handler whole and in order; one larger than
// the page takes is dropped with a toast, never without a word; pieces out of their
// order, or of a socket that went, join into nothing.
#include "toolkit/page.hpp"

#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::settle;

// The text of a message cut into count pieces, as the client sends them.
std::vector<std::string> pieces_of(const std::string& text, std::size_t count) {
    std::vector<std::string> out;
    const std::size_t size = (text.size() + count - 1) / count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string part = text.substr(std::min(text.size(), i * size), size);
        out.push_back(Json({{"type", "piece"}, {"index", i}, {"count", count}, {"text", part}}).dump());
    }
    return out;
}

class PagePiecesTest : public testing::PageFixture {
protected:
    PagePiecesTest() {
        editor.on("update:modelValue", [this](const EventArgs& event) { values.push_back(event.text()); });
        connect();
    }
    [[nodiscard]] std::string edit(const std::string& value) const {
        return Json({{"type", "event"}, {"id", editor.id()}, {"name", "update:modelValue"}, {"args", {value}}}).dump();
    }
    void receive(const std::string& text) {
        PageTransport::receive(*page, text);
        settle(loop);
    }
    void receive_all(const std::vector<std::string>& texts) {
        for (const auto& text : texts) receive(text);
    }
    [[nodiscard]] std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const Json& toast : socket->of_type("notify"))
            out.push_back(toast["level"].get<std::string>() + " " + toast["text"].get<std::string>());
        return out;
    }

    Element& editor = page->add("q-editor");
    std::vector<std::string> values;
};

TEST_F(PagePiecesTest, ALargeValueReachesItsHandlerWholeAndInOrder) {
    const std::string note = "<p>" + std::string(3 * 1024 * 1024, 'x') + "ё</p>";
    receive(edit("<p>до</p>"));
    const auto pieces = pieces_of(edit(note), 4);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) receive(pieces[i]);
    EXPECT_EQ(values.size(), 1u) << "nothing happens before the last piece";
    receive(pieces.back());
    receive(edit("<p>после</p>"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1], note);
    EXPECT_EQ(values[2], "<p>после</p>");
    EXPECT_EQ(editor.prop("modelValue"), Json("<p>после</p>"));
    EXPECT_TRUE(toasts().empty());
}

TEST_F(PagePiecesTest, AMessageLargerThanThePageTakesIsDroppedWithAToast) {
    const std::string huge(Page::largest_client_message + 1, 'x');
    receive_all(pieces_of(edit(huge), 80));
    EXPECT_TRUE(values.empty());
    ASSERT_EQ(toasts().size(), 1u) << "one toast for the message, not one per piece";
    EXPECT_EQ(toasts()[0], "negative Изменение не передано программе: в нём больше 16 МиБ");
    // The next message, pieced or not, is taken.
    receive_all(pieces_of(edit("<p>меньше</p>"), 2));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], "<p>меньше</p>");
}

TEST_F(PagePiecesTest, PiecesOutOfOrderOrOfASocketThatWentJoinIntoNothing) {
    const auto pieces = pieces_of(edit("<p>" + std::string(1000, 'y') + "</p>"), 3);
    receive(pieces[0]);
    receive(pieces[2]);
    receive(pieces[1]);
    EXPECT_TRUE(values.empty());

    // The socket went after the first piece: the rest, on the next socket, are no message.
    receive(pieces[0]);
    PageTransport::detach(*page, socket);
    PageTransport::attach(*page, socket);
    receive(pieces[1]);
    receive(pieces[2]);
    EXPECT_TRUE(values.empty());

    // Pieces whose joined text is itself a piece are refused.
    receive_all(pieces_of(pieces_of(edit("<p>вложенное</p>"), 1)[0], 2));
    EXPECT_TRUE(values.empty());

    receive_all(pieces);
    EXPECT_EQ(values.size(), 1u) << "a whole message after all that is taken";
}

}  // namespace
}  // namespace kestrova::toolkit
