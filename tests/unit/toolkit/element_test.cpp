/*
 * Builds element trees on a Page and checks them mostly through record(), the JSON description of
 * one element, and through the page's lookup by id. Elements are made by add on the page or on a
 * parent and are referred to by id in their parent's record. Removal has two steps: the elements
 * leave the tree at once, while a large subtree is released when the event loop next runs.
 */
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace kestrova::toolkit {
namespace {

// A handler that finishes at once, for tests that need a listener but never fire it.
boost::asio::awaitable<void> nothing(EventArgs) { co_return; }

class ElementTest : public ::testing::Test {
protected:
    // Declared before page, which is built on it, so the loop is made first and destroyed last.
    boost::asio::io_context loop;
    std::shared_ptr<Page> page = std::make_shared<Page>(loop, "p1");
};

TEST_F(ElementTest, RecordCarriesTheWholeLook) {
    auto& column = page->add("div").classes("column items-center").style("padding: 5rem 0");
    auto& button = column.add("q-btn")
                       .props({{"icon", "brush"}, {"color", "red"}})
                       .text("Понятно")
                       .on("click", nothing)
                       .on("click", nothing);
    button.visible(false);

    // A copy taken now, so later changes to the button do not show in it; the last check asks for
    // a new record.
    const Json record = button.record();
    EXPECT_EQ(record["tag"], "q-btn");
    EXPECT_EQ(record["props"], Json({{"icon", "brush"}, {"color", "red"}}));
    EXPECT_EQ(record["text"], "Понятно");
    EXPECT_EQ(record["visible"], false);
    EXPECT_EQ(record["events"], Json::array({"click"}));  // one listener per event name
    EXPECT_EQ(column.record()["classes"], "column items-center");
    EXPECT_EQ(column.record()["style"], "padding: 5rem 0");
    // A parent's record names its children by id and does not nest their records.
    EXPECT_EQ(column.record()["children"], Json::array({button.id()}));
    // Made in the browser at once unless marked to wait for its first show.
    EXPECT_FALSE(record.contains("atFirstShow"));
    EXPECT_EQ(button.made_at_first_show().record()["atFirstShow"], true);
}

TEST_F(ElementTest, IdsAreUniqueOnThePage) {
    std::set<int> ids{page->root().id()};
    auto& a = page->add("div");
    for (int i = 0; i < 50; ++i) ids.insert(a.add("span").id());
    ids.insert(a.id());
    // The root, the outer div and its 50 spans make 52; a repeated id would leave the set smaller.
    EXPECT_EQ(ids.size(), 52u);
    EXPECT_EQ(page->element_count(), 52u);
}

TEST_F(ElementTest, ComponentPropNamesAreCamelCasedPlainTagsKeepTheirs) {
    auto& tree = page->add("q-tree").props({{"node-key", "id"}, {"no-results-label", "Нет"}});
    // The leading colon is not part of the name: it stays, and only what follows is camel-cased.
    tree.prop(":filter-method", "(n, f) => true");
    EXPECT_EQ(tree.prop("nodeKey"), "id");
    // Reading converts the name in the same way, so either spelling finds the value.
    EXPECT_EQ(tree.prop("node-key"), "id");
    EXPECT_TRUE(tree.props().contains("noResultsLabel"));
    EXPECT_TRUE(tree.props().contains(":filterMethod"));
    auto& button = page->add("q-btn").props({{"data-test", "b"}, {"aria-label", "Кнопка"}});
    // Names beginning with "data-" or "aria-" keep their hyphens even on a component.
    EXPECT_TRUE(button.props().contains("data-test"));
    EXPECT_TRUE(button.props().contains("aria-label"));

    auto& frame = page->add("iframe").props({{"frameborder", "0"}, {"data-x", "1"}, {"referrerpolicy", "strict-origin"}});
    EXPECT_TRUE(frame.props().contains("data-x"));
    EXPECT_TRUE(frame.props().contains("referrerpolicy"));
}

TEST_F(ElementTest, ChildrenGoToNamedSlots) {
    auto& button = page->add("q-btn");
    auto& tooltip = button.add("q-tooltip").text("Подсказка");
    // Naming a slot after the badge was added takes it out of the default children, so each child
    // is listed in one place only.
    auto& badge = button.add("q-badge").slot("loading");
    const Json record = button.record();
    EXPECT_EQ(record["children"], Json::array({tooltip.id()}));
    EXPECT_EQ(record["slots"], Json({{"loading", {badge.id()}}}));
}

TEST_F(ElementTest, UserChangeablePropsPerComponent) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"q-tree", {"selected", "expanded", "ticked"}},
        {"q-tabs", {"modelValue"}},       {"q-tab-panels", {"modelValue"}}, {"q-editor", {"modelValue"}},
        {"q-knob", {"modelValue"}},       {"q-slider", {"modelValue"}},     {"q-color", {"modelValue"}},
        {"q-input", {"modelValue"}},      {"q-dialog", {"modelValue"}},     {"q-drawer", {"modelValue"}},
        {"q-btn", {}},                    {"q-tooltip", {}},                {"div", {}},
    };
    for (const auto& [tag, models] : cases) {
        auto& element = page->add(tag);
        // The default makes a record without "models" read as an empty list, which is what
        // components without such props should give.
        EXPECT_EQ(element.record().value("models", Json::array()), Json(models)) << tag;
    }
    // A component with no such props of its own can be given one, and its name is camel-cased like
    // any other.
    auto& custom = page->add("q-btn").model("model-value");
    EXPECT_TRUE(custom.is_model("modelValue"));
}

TEST_F(ElementTest, UploadBoxPostsToAnAddressOfItsPageAndElement) {
    auto& box = page->add("q-uploader").props({{"multiple", true}, {"accept", ".png,.txt"}});
    box.on_upload("/tmp", [](http::UploadedFile) -> boost::asio::awaitable<http::UploadVerdict> {
        co_return http::UploadVerdict{};
    });
    // The address is made of the page's id, "p1" here, and the element's own id, so an upload can
    // be traced to its box.
    EXPECT_EQ(box.prop("url"), "/_upload/p1/" + std::to_string(box.id()));
    EXPECT_EQ(box.prop("autoUpload"), true);
    EXPECT_EQ(box.prop("accept"), ".png,.txt");
    EXPECT_TRUE(static_cast<bool>(box.upload_handler()));
}

TEST_F(ElementTest, RemovingForgetsTheWholeSubtree) {
    auto& outer = page->add("div");
    auto& inner = outer.add("div");
    // Ids are kept instead of references, because the elements are gone after remove and must not
    // be touched.
    const int deep = inner.add("span").id();
    const int inner_id = inner.id();
    outer.remove(inner);
    EXPECT_EQ(page->find(inner_id), nullptr);
    EXPECT_EQ(page->find(deep), nullptr);
    EXPECT_TRUE(outer.children().empty());
    outer.add("a");
    outer.clear();
    EXPECT_EQ(page->element_count(), 2u);  // the root and outer
}

// References to siblings stay valid while others are added and moved, which this test relies on
// throughout.
TEST_F(ElementTest, MovingAChildChangesOnlyTheOrder) {
    auto& parent = page->add("div");
    auto& a = parent.add("a");
    auto& b = parent.add("b");
    auto& c = parent.add("c");
    const int inside = c.add("span").id();
    auto& elsewhere = page->add("div");
    const auto order = [&] { return parent.record()["children"]; };
    struct Move {
        Element* child;
        std::size_t position;
        Json order;
    };
    // The moves build on one another, starting from a, b, c. Moving c to 0 gives c, a, b; moving
    // it to 1 gives a, c, b; then a goes past the end and leaves c, b, a, which the last two moves
    // must not change.
    const std::vector<Move> moves = {
        {&c, 0, {c.id(), a.id(), b.id()}},          // to the front
        {&c, 1, {a.id(), c.id(), b.id()}},          // one on
        {&a, 99, {c.id(), b.id(), a.id()}},         // past the end: last
        {&b, 1, {c.id(), b.id(), a.id()}},          // where it is already
        {&elsewhere, 0, {c.id(), b.id(), a.id()}},  // not a child: nothing moves
    };
    for (const auto& move : moves) {
        parent.move_child(*move.child, move.position);
        EXPECT_EQ(order(), move.order) << move.position;
    }
    EXPECT_NE(page->find(inside), nullptr) << "the moved child keeps what it holds";
    EXPECT_EQ(elsewhere.parent(), &page->root());
}

TEST_F(ElementTest, DeepTreeIsTakenApartWithoutRecursion) {
    Element* at = &page->add("div");
    // Each div goes inside the one before, so the tree is 200000 levels deep; freeing it with one
    // call per level would exhaust the stack.
    for (int i = 0; i < 200000; ++i) at = &at->add("div");
    page->root().clear();
    loop.poll();  // the removed subtree goes at the end of the turn
    EXPECT_EQ(page->element_count(), 1u);
}

}  // namespace
}  // namespace kestrova::toolkit
