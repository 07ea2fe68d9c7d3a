/*
 * Builds the main page over a two-topic product and checks what the build leaves on the server
 * side: visibility, props, the nodes given to the three trees, and the links between parts of the
 * page. Each test first prepares files or documents, then calls build(), because the build is the
 * moment the user's bookmark and lesson files are read. Tests that look at messages to the browser
 * also connect, and read them from the recording socket. The state outlives a page, so one test
 * can build a second page over what the first build left.
 */
#include "models/whole_file.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/main_page/main_page.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;

// The text starts with a comma because it continues a node list that intro_product opens with t1.
// The tests below count on that order: index 0 is t1, index 1 is t2.
const std::string product_tree = testing::intro_product("", R"(,
  {"id": "t2", "label": "Вещество", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r201", "label": "Диффузия", "url": "/resources/matter/diffusion.html", "type": "model", "parent": "t2"}]})");

struct MainPageTest : ::testing::Test, MainPageFixture {
    MainPageTest() : MainPageFixture(product_tree) {}

    // The nodes are kept as JSON text, so they are parsed before comparing. An element without the
    // prop gives a null Json, and the comparison then fails without a null pointer being
    // dereferenced.
    static Json nodes_of(const toolkit::Element& tree) {
        const std::string* text = tree.prop_json("nodes");
        return text ? Json::parse(*text) : Json();
    }
};

TEST_F(MainPageTest, ABuildEndsWithTheStartingLook) {
    build();
    for (auto* hidden :
         {&ui->tool_columns.bookmarks.column, &ui->tool_columns.lesson.column, &ui->tree_tabs.filter_input,
          &ui->tree_tabs.media_uploader, &ui->views.drawing_layer.layer, &ui->views.video, &ui->views.audio,
          &ui->views.picture, &ui->views.editor, &ui->drawing.panel, &ui->zoom_row.row, &ui->views.frame_holder})
        EXPECT_FALSE(hidden->visible());
    for (auto* shown :
         {&ui->tool_columns.product.column, &ui->views.cards, &ui->drawer_toggle.corner, &ui->header.header})
        EXPECT_TRUE(shown->visible());
    // The page opens the drawer, with its tool columns, where it fits beside the frame.
    EXPECT_EQ(ui->tree_tabs.drawer.prop("modelValue"), false);
    EXPECT_EQ(ui->tree_tabs.drawer.prop("showIfAbove"), true);
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    EXPECT_EQ(ui->tree_tabs.drawer.prop("id"), "left_tree");
    EXPECT_EQ(ui->tree_tabs.drawer.prop("width"), 360);
    EXPECT_EQ(ui->tree_tabs.tab_bar.prop("modelValue"), "t");
    EXPECT_FALSE(ui->dialogs.rename.dialog.is_open());
    EXPECT_FALSE(ui->dialogs.about.is_open());
    EXPECT_EQ(ui->dialogs.rename.dialog.element().prop("persistent"), true);
    // The null Json means that the about dialog carries no persistent value at all, while the
    // rename dialog has it set to true.
    EXPECT_EQ(ui->dialogs.about.element().prop("persistent"), Json());
    EXPECT_EQ(ui->drawing.width_knob.prop("modelValue"), 5);
    EXPECT_EQ(ui->zoom_row.slider.prop("modelValue"), 800);
}

TEST_F(MainPageTest, TheTreesShowTheirDocumentsOpenedAsTheBuildWants) {
    build();
    // Only the first top-level node of the product tree, and the page has the children
    // of the top level, so that a closed topic opens at once; every node of the lesson.
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), Json::array({"t1"}));
    EXPECT_EQ(nodes_of(ui->tree_tabs.product_tree)[0]["children"][0]["label"], "Что изучает физика");
    // t2 is absent from the expanded list, so this is the node whose children could be left out by
    // a build that sends only what is open.
    const Json closed_topic = nodes_of(ui->tree_tabs.product_tree)[1];
    EXPECT_EQ(closed_topic["id"], "t2");
    // In a Quasar tree a lazy node asks for its children when first opened. The key must be absent
    // altogether, since the child is already among the nodes.
    EXPECT_FALSE(closed_topic.contains("lazy"));
    EXPECT_EQ(closed_topic["children"][0]["label"], "Диффузия");
    EXPECT_EQ(nodes_of(ui->tree_tabs.lesson_tree),
              Json::parse(R"([{"id": "rootlesson", "label": "Мой урок", "icon": "album"}])"));
    EXPECT_EQ(ui->tree_tabs.lesson_tree.prop("expanded"), Json::array({"rootlesson"}));
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree), Json::array());
    EXPECT_EQ(ui->tree_tabs.bookmark_tree.prop("noNodesLabel"), "...");
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("noResultsLabel"), "Ни чего такого нет");
    for (const auto& [tree, colour] :
         std::vector<std::pair<toolkit::Element*, std::string>>{{&ui->tree_tabs.product_tree, "blue"},
                                                                {&ui->tree_tabs.bookmark_tree, "green"},
                                                                {&ui->tree_tabs.lesson_tree, "purple"}}) {
        EXPECT_EQ(tree->prop("accordion"), true);
        EXPECT_EQ(tree->prop("selectedColor"), colour);
    }
}

TEST_F(MainPageTest, TheUsersFilesAreReadAgainAtEveryBuildWhenTheyExist) {
    // Both files have to be on disk before build(); saved later, they would not show in the trees
    // checked below.
    models::BaseData bookmarks;
    bookmarks.data->push_back(testing::parsed(
        R"({"id": "r201", "label": "Диффузия", "url": "/resources/matter/diffusion.html", "type": null, "parent": "t2"})"));
    ASSERT_TRUE(bookmarks.save(state.run.user_directory + "/my_bookmarks.m"));
    models::BaseData lesson;
    lesson.data->push_back(testing::parsed(R"({"id": "rootlesson", "label": "Урок о диффузии", "url": null,
        "type": "folder", "parent": null, "icon": "album", "children": [
        {"id": "bacub12345", "label": "Новая папка", "url": null, "type": "folder", "parent": "rootlesson",
         "icon": "folder", "children": []}]})"));
    ASSERT_TRUE(lesson.save(state.run.user_directory + "/my_lesson.m"));

    build();
    // The bookmark was saved with url, type and parent as well. Comparing the whole array proves
    // that only id and label go to the tree element.
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree), Json::parse(R"([{"id": "r201", "label": "Диффузия"}])"));
    EXPECT_EQ(nodes_of(ui->tree_tabs.lesson_tree)[0]["label"], "Урок о диффузии");
    // The inner folder is listed although it has no children: the lesson tree is opened at every
    // node, from the root down.
    EXPECT_EQ(ui->tree_tabs.lesson_tree.prop("expanded"), Json::array({"rootlesson", "bacub12345"}));
    // The document keeps its one node list.
    EXPECT_EQ(state.documents.lesson.data->size(), 1u);
}

TEST_F(MainPageTest, AbsentFilesLeaveTheTreesAsTheyWere) {
    // This bookmark exists in memory only. A build that emptied the document when it found no file
    // would give 0 nodes here, not 1.
    state.documents.bookmarks.data->push_back(testing::parsed(R"({"id": "r101", "label": "Что изучает физика"})"));
    build();
    EXPECT_EQ(nodes_of(ui->tree_tabs.bookmark_tree).size(), 1u);
    EXPECT_EQ(nodes_of(ui->tree_tabs.lesson_tree)[0]["label"], "Мой урок");
}

// A file damaged while the program runs is found by the next build: moved aside, the
// tree kept as it was, and one toast naming the file, at that build only.
TEST_F(MainPageTest, AFileThatDoesNotLoadIsSetAsideAndNamedInOneToast) {
    const std::string lesson_file = state.run.lesson_file();
    // The content is plain text that cannot be read as a lesson, so the file exists but its
    // loading fails, unlike the absent file of the test before.
    ASSERT_TRUE(models::write_whole_file(lesson_file, "not a lesson").ok());
    build();
    // The damage is found in build(), before this call, so the toast has to be held until the page
    // is connected.
    connect();
    EXPECT_EQ(nodes_of(ui->tree_tabs.lesson_tree)[0]["label"], "Мой урок");
    EXPECT_FALSE(std::filesystem::exists(lesson_file));
    std::vector<std::string> asides;
    for (const auto& entry : std::filesystem::directory_iterator(state.run.user_directory))
        asides.push_back(entry.path().filename());
    // One entry in the whole directory shows two things: the damaged file was renamed, not copied,
    // and no fresh lesson file was written in its place.
    ASSERT_EQ(asides.size(), 1u);
    // The end of the name varies from run to run, so only its start is fixed here; the toast is
    // then compared with the full name found on disk.
    EXPECT_TRUE(asides.front().starts_with("my_lesson.m.damaged-")) << asides.front();
    const auto toasts = socket->of_type("notify");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]["level"], "negative");
    EXPECT_EQ(toasts[0]["text"], "Файл «my_lesson.m» повреждён и сохранён как «" + asides.front() + "»");

    // A second page over the same state. The new socket starts with no messages, so the first
    // toast cannot be counted again, and the lesson file is now simply absent, which is no reason
    // for a toast.
    page = std::make_shared<toolkit::Page>(loop, "main");
    socket = std::make_shared<toolkit::testing::RecordingSocket>();
    build();
    connect();
    EXPECT_TRUE(socket->of_type("notify").empty());
}

TEST_F(MainPageTest, AProductTreeWithoutNodesCannotBeBuilt) {
    // Only the list is emptied and the document itself stays, so this is the case of a product
    // with zero nodes: build() reports it by throwing, not by showing an empty tree.
    state.documents.product_tree.data->clear();
    EXPECT_THROW(build(), std::runtime_error);
}

TEST_F(MainPageTest, ThePageKeepsItsElementsInStepWithTheStateAndEachOther) {
    build_and_connect();
    // The top level holds t1 and t2, so t2 is the second of two.
    in_handler([this] { ui->counter.show(models::Value("t2")); });
    EXPECT_EQ(ui->tools.counter.text(), "2 | 2");

    // Only the picture is touched; the zoom row must follow it in both directions without a call
    // of its own.
    in_handler([this] { ui->views.picture.visible(true); });
    EXPECT_TRUE(ui->zoom_row.row.visible());
    in_handler([this] { ui->views.picture.visible(false); });
    EXPECT_FALSE(ui->zoom_row.row.visible());

    // The paint button follows what the views say they show: a folder's cards, then a resource.
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
    // Nothing sets the button directly: recording a resource as shown must be enough to turn
    // disable from true to false.
    in_handler([this] { ui->views.shown->show({ShownView::frame, ShownTree::products, "r101"}); });
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);

    // The user picks a tab: its panel follows, without a handler of the tab bar.
    event(ui->tree_tabs.tab_bar, "update:modelValue", Json::array({"l"}));
    settle();
    // The panels are found by position, as the second child of the parent they share with the tab
    // bar. Putting another element between the two breaks this lookup.
    auto* panels = ui->tree_tabs.tab_bar.parent()->children()[1];
    EXPECT_EQ(panels->prop("modelValue"), "l");
}

TEST_F(MainPageTest, ToolButtonsHaveTheirIconsColoursAndTooltips) {
    build();
    struct Expected {
        toolkit::Element* button;
        std::string icon;
        std::string colour;
        std::string tooltip;
    };
    // The colour serves twice: as the button's color prop and, with "bg-" before it, as the class
    // of its tooltip. An empty tooltip means that the button must have none.
    const std::vector<Expected> cases = {
        {&ui->tool_columns.product.search_button, "search", "primary", "Поиск по тексту ресурсов"},
        {&ui->tool_columns.product.filter_button, "filter_alt", "primary", "Включить/выключить фильтр"},
        {&ui->tool_columns.product.fold_button, "unfold_more", "primary", "Развернуть/свернуть"},
        {&ui->tool_columns.lesson.search_button, "search", "purple", "Поиск по уроку"},
        {&ui->tool_columns.lesson.upload_button, "add_circle", "purple", "Загрузить медиа файл"},
        {&ui->tools.paint_button, "brush", "red", ""},
        {&ui->tools.up_button, "reply", "primary", ""},
        {&ui->drawing.pointer_button, "ads_click", "red", ""},
        {&ui->drawing.color_button, "colorize", "black", ""},
        {&ui->drawing.background_button, "crop_5_4", "red", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(c.button->prop("icon"), c.icon);
        EXPECT_EQ(c.button->prop("color"), c.colour);
        EXPECT_EQ(c.button->prop("outline"), true);
        EXPECT_EQ(c.button->prop("round"), true);
        const auto* tip = testing::find_labelled(*c.button, "q-tooltip", c.tooltip);
        if (c.tooltip.empty()) {
            EXPECT_EQ(tip, nullptr);
        } else {
            // An assertion that ends the test, because the next line dereferences the tooltip; the
            // remaining rows are then not checked.
            ASSERT_NE(tip, nullptr);
            EXPECT_TRUE(tip->has_class("bg-" + c.colour));
        }
    }
    EXPECT_TRUE(ui->tools.paint_button.has_class("bg-white"));
    EXPECT_FALSE(ui->tools.up_button.has_class("bg-white"));
    EXPECT_TRUE(ui->drawing.color_button.has_class("bg-red"));
    EXPECT_EQ(ui->tools.paint_button.prop("size"), "12px");
    EXPECT_EQ(ui->tool_columns.product.filter_button.prop("size"), "sm");
    EXPECT_EQ(testing::style_of(ui->tools.counter, "color"), "#3874c8");
    // The lesson column, top to bottom.
    std::vector<std::string> tooltips;
    // The texts are gathered button by button, so the comparison fixes the order of the column and
    // also catches a button that has no tooltip or has a second child.
    for (auto* button : ui->tool_columns.lesson.column.children())
        for (auto* tip : button->children()) tooltips.push_back(tip->text());
    EXPECT_EQ(tooltips,
              (std::vector<std::string>{"Поиск по уроку", "Новый урок", "Загрузить урок", "Сохранить урок", "Создать папку",
                                        "Загрузить медиа файл", "Создать текстовый блок", "Переименовать выбранное",
                                        "Переместить вверх", "Переместить вниз", "Удалить выбранное",
                                        "Провести урок"}));
}

}  // namespace
}  // namespace kestrova::ui
