#include "ui/toolkit/tree_view.hpp"
#include "ui/tree_filter.hpp"
#include "ui/tree_fold.hpp"

#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using toolkit::Json;

struct TreeControlsTest : ::testing::Test, NavigationFixture {
    TreeControlsTest() { build_and_connect(); }
    [[nodiscard]] bool filter_button_on() const {
        return ui->btn_filter->prop("outline") == false && !ui->btn_filter->has_class("bg-white") &&
               ui->btn_filter->prop("color") == "primary";
    }
};

TEST_F(TreeControlsTest, TheFilterButtonShowsTheInputAndTurningItOffClearsTheFilter) {
    ASSERT_FALSE(ui->base_filter->visible());
    in_handler([this] { view_filter(*ui); });
    EXPECT_TRUE(ui->base_filter->visible());
    EXPECT_TRUE(filter_button_on());

    ui->base_filter->store_user_value("modelValue", "ДИФ");
    in_handler([this] { filter_baseTree(*ui, "ДИФ"); });
    EXPECT_EQ(ui->baseTree->prop("filter"), "ДИФ");

    in_handler([this] { view_filter(*ui); });
    EXPECT_FALSE(ui->base_filter->visible());
    EXPECT_FALSE(filter_button_on());
    EXPECT_EQ(ui->btn_filter->prop("outline"), true);
    EXPECT_TRUE(ui->btn_filter->has_class("bg-white"));
    EXPECT_EQ(ui->baseTree->prop("filter"), "") << "the whole tree again";
    EXPECT_EQ(ui->base_filter->prop("modelValue"), "");

    in_handler([this] { view_filter(*ui); });
    EXPECT_TRUE(ui->base_filter->visible());
    EXPECT_EQ(ui->base_filter->prop("modelValue"), "") << "on again: an empty text";
}

TEST_F(TreeControlsTest, FoldingCollapsesAllAboveThreeOpenNodesAndElseOpensEveryNode) {
    const Json every = Json::array({"t1", "r101", "r102", "r103", "t2", "f21", "r211", "r323", "r3"});
    struct Case {
        Json expanded;
        Json after;
    };
    const std::vector<Case> cases = {
        {Json::array(), every},
        {Json::array({"t1"}), every},                       // as the page starts
        {Json::array({"t1", "t2", "f21"}), every},          // exactly three
        {Json::array({"t1", "t2", "f21", "r211"}), Json::array()},
        {every, Json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expanded.dump());
        ui->baseTree->store_user_value("expanded", c.expanded);
        in_handler([this] { exapand_baseTree(*ui); });
        EXPECT_EQ(ui->baseTree->prop("expanded"), c.after);
    }
}

}  // namespace
}  // namespace kestrova::ui
