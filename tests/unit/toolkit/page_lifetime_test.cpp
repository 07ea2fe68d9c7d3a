// What an element carries -- handlers, bindings, a dialog -- goes with it when it is
// removed: nothing of it runs again and nothing it captured is kept.
#include "toolkit/dialog.hpp"
#include "toolkit/page.hpp"

#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::run_until;
using testing::settle;

class PageLifetimeTest : public testing::PageFixture {};

// How a view is taken off the page.
enum class Removal { remove_child, clear_parent, clear_grandparent };

// Runs each test once for each way of removal, so a view must let go of what it carries whether it
// is removed itself or goes along with an ancestor.
class RemovalTest : public PageLifetimeTest, public ::testing::WithParamInterface<Removal> {
protected:
    // holder > view > the element under test.
    Element& holder = page->add("div");
    // Built from holder, so it must stay declared after it: members are initialised in the order
    // of declaration.
    Element& view = holder.add("div");

    // Clearing the root takes holder away as well, so tests use neither holder nor view after this
    // call, and take any ids they still need beforehand.
    void take_off() {
        switch (GetParam()) {
            case Removal::remove_child: holder.remove(view); break;
            case Removal::clear_parent: holder.clear(); break;
            case Removal::clear_grandparent: page->root().clear(); break;
        }
    }
};

TEST_P(RemovalTest, BindingsOfRemovedElementsNeverRunAgainAndLetGoOfWhatTheyHeld) {
    auto& label = view.add("div");
    std::string value = "1";
    int applied = 0;
    // The count shows whether the binding still exists: the getter's copy raises it above 1, and
    // it falls back to 1 only when that copy is destroyed.
    auto held = std::make_shared<int>(0);
    label.bind([&value, held] { return Json(value); },
               [&label, &applied](const Json& v) {
                   label.text(v.get<std::string>());
                   ++applied;
               });
    page->bind([&value] { return Json(value.size()); }, [](const Json&) {});  // the page's own stays
    connect();
    // One binding belongs to the label and one to the page itself; taking the view off must lower
    // the count to 1, not to 0.
    ASSERT_EQ(page->binding_count(), 2u);

    take_off();
    value = "2";
    settle(loop);
    EXPECT_EQ(applied, 1);  // the first apply only
    EXPECT_EQ(page->binding_count(), 1u);
    EXPECT_EQ(held.use_count(), 1);
}

TEST_P(RemovalTest, ADialogWhoseElementGoesEndsItsWaitWithNull) {
    auto& dialog = page->dialog(view, {.persistent = true});
    auto held = std::make_shared<int>(0);
    auto& ok = dialog.add("q-card").add("q-btn").on("click", [held, &dialog] { dialog.submit("да"); });
    // The ids are read while the elements exist, because the late events below are sent after both
    // are gone.
    const int dialog_id = dialog.element().id();
    const int button_id = ok.id();
    connect();

    std::optional<Json> result;
    dialog.open();
    spawn([&]() -> boost::asio::awaitable<void> { result = co_await dialog.result(); });
    // Lets the coroutine reach its wait before the view is taken off, so the test covers a wait
    // already under way.
    settle(loop);
    ASSERT_FALSE(result.has_value());

    take_off();
    ASSERT_TRUE(run_until(loop, [&] { return result.has_value(); }));
    // A null result tells the removal apart from an answer, which would be "да".
    EXPECT_TRUE(result->is_null());
    // Late events of the removed dialog and its button find nothing to run.
    event(dialog_id, "update:modelValue", Json::array({false}));
    event(button_id, "click");
    settle(loop);
    EXPECT_EQ(page->find(dialog_id), nullptr);
    EXPECT_EQ(held.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovalTest,
                         ::testing::Values(Removal::remove_child, Removal::clear_parent, Removal::clear_grandparent));

TEST_F(PageLifetimeTest, AnApplyMayRemoveElementsWhoseBindingsComeLater) {
    auto& first = page->add("div");
    auto& second = page->add("div");
    int value = 0;
    int second_applied = 0;
    first.bind([&] { return Json(value); },
               [&](const Json& v) {
                   if (v == 1) page->root().remove(second);
               });
    second.bind([&] { return Json(value); }, [&](const Json&) { ++second_applied; });
    connect();

    // Both getters now give a new value, so second would be applied in this same pass if its
    // binding outlived its element.
    value = 1;
    page->update();
    EXPECT_EQ(second_applied, 1);  // at bind time only
    EXPECT_EQ(page->binding_count(), 1u);
    // With 2, the first apply no longer calls remove(), so second isn't removed twice while the
    // pass shows that it stays silent.
    value = 2;
    page->update();
    EXPECT_EQ(second_applied, 1);
}

TEST_F(PageLifetimeTest, AnApplyMayRemoveItsOwnElement) {
    auto& card = page->add("q-card");
    bool shown = true;
    int applied = 0;
    card.bind([&] { return Json(shown); },
              [&](const Json& v) {
                  ++applied;
                  // The apply takes away the element that owns it while it is still running.
                  if (v == false) page->root().remove(card);
              });
    connect();
    shown = false;
    page->update();
    // Going back to true would cause a third apply if the binding were still there; the two
    // counted are the one at bind time and the one for false.
    shown = true;
    page->update();
    settle(loop);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(page->binding_count(), 0u);
}

TEST_F(PageLifetimeTest, ViewsAddedAndRemovedAgainAndAgainLeaveNothingBehind) {
    auto& holder = page->add("div");
    connect();
    // The baseline includes the empty holder, which stays through all the rounds.
    const auto elements = page->element_count();
    std::string counter = "0";
    for (int round = 0; round < 50; ++round) {
        auto& dialog = page->dialog(holder);
        dialog.add("div").bind([&] { return Json(counter); }, [](const Json&) {});
        dialog.open();
        settle(loop);
        // Clears away the dialog while it is open, without closing it first. Anything left behind
        // in a round would add up over the 50 and show in the counts below.
        holder.clear();
        settle(loop);
    }
    EXPECT_EQ(page->element_count(), elements);
    EXPECT_EQ(page->binding_count(), 0u);
}

}  // namespace
}  // namespace kestrova::toolkit
