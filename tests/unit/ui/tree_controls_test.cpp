/*
 * Drives the product tree's filter switch and its fold-or-unfold command on a connected page, and
 * reads the outcome from the elements' properties. store_user_value() puts in place what the
 * browser would have reported, and the command then runs inside in_handler() and works from that
 * value.
 */
#include "toolkit/tree_view.hpp"
#include "ui/navigation/tree_fold.hpp"

#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using toolkit::Json;

struct TreeControlsTest : ::testing::Test, NavigationFixture {
    TreeControlsTest() { build_and_connect(); }
    // All three traits must hold, so a false result does not prove the resting look; the test
    // checks outline and bg-white separately for that.
    [[nodiscard]] bool filter_button_on() const {
        return ui->tool_columns.product.filter_button.prop("outline") == false &&
               !ui->tool_columns.product.filter_button.has_class("bg-white") &&
               ui->tool_columns.product.filter_button.prop("color") == "primary";
    }
};

TEST_F(TreeControlsTest, TheFilterButtonShowsTheInputAndTurningItOffClearsTheFilter) {
    ASSERT_FALSE(ui->tree_tabs.filter_input.visible());
    in_handler([this] { ui->tree_tabs.toggle_filter(); });
    EXPECT_TRUE(ui->tree_tabs.filter_input.visible());
    EXPECT_TRUE(filter_button_on());

    // The typed text lives in two places, the input and the tree's filter, and turning the filter
    // off has to clear both.
    ui->tree_tabs.filter_input.store_user_value("modelValue", "ДИФ");
    in_handler([this] { ui->tree_tabs.filter_products("ДИФ"); });
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("filter"), "ДИФ");

    in_handler([this] { ui->tree_tabs.toggle_filter(); });
    EXPECT_FALSE(ui->tree_tabs.filter_input.visible());
    EXPECT_FALSE(filter_button_on());
    EXPECT_EQ(ui->tool_columns.product.filter_button.prop("outline"), true);
    EXPECT_TRUE(ui->tool_columns.product.filter_button.has_class("bg-white"));
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("filter"), "") << "the whole tree again";
    EXPECT_EQ(ui->tree_tabs.filter_input.prop("modelValue"), "");

    in_handler([this] { ui->tree_tabs.toggle_filter(); });
    EXPECT_TRUE(ui->tree_tabs.filter_input.visible());
    EXPECT_EQ(ui->tree_tabs.filter_input.prop("modelValue"), "") << "on again: an empty text";
}

TEST_F(TreeControlsTest, FoldingCollapsesAllAboveThreeOpenNodesAndElseOpensEveryNode) {
    // The list holds nine ids, more than three, so a call right after unfolding folds again.
    const Json every = Json::array({"t1", "r101", "r102", "r103", "t2", "f21", "r211", "r323", "r3"});
    struct Case {
        Json expanded;
        Json after;
    };
    const std::vector<Case> cases = {
        {Json::array(), every},
        {Json::array({"t1"}), every},               // as the page starts
        {Json::array({"t1", "t2", "f21"}), every},  // exactly three
        {Json::array({"t1", "t2", "f21", "r211"}), Json::array()},
        {every, Json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expanded.dump());
        // The cases share one page, so each sets its own starting expansion over the result of the
        // one before.
        ui->tree_tabs.product_tree.store_user_value("expanded", c.expanded);
        in_handler([this] { ui->tree_tabs.fold_or_unfold_products(); });
        EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), c.after);
    }
}

}  // namespace
}  // namespace kestrova::ui
