/*
 * Checks what a start leaves in memory and on disk when app::prepare_app_state is given a
 * temporary home folder and a temporary program folder. A test first puts a catalogue into the
 * program folder, then calls prepare_app_state, then looks at the returned state, at the tree
 * under the home folder or at the captured log. The order matters, because the state is built from
 * the catalogue during the call, and a catalogue without a usable product gives no state. The
 * product and the product tree refer into the catalogue instead of copying it, which some tests
 * prove by address or by editing one and reading the other. The table-driven tests make both
 * folders inside the loop, so one case leaves nothing behind for the next.
 */
#include "app/start_state.hpp"
#include "app/window_settings.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"

#include "log_capture.hpp"
#include "program_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace kestrova;
using kestrova::test::HomeFolder;
using kestrova::test::LogCapture;
using kestrova::test::ProductFields;
using kestrova::test::ProgramFolder;
namespace fs = std::filesystem;

namespace {

// Every path below root, relative to it, in sorted order.
std::vector<std::string> tree_of(const fs::path& root) {
    std::vector<std::string> out;
    // Folders are entries too, so an empty one still shows up. A link to a folder is listed but
    // not entered, which is the iterator's default.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(entry.path(), root).string());
    // The iterator promises no order, and callers compare the result with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The paths of the run are built from the first record's short_name, so physics7 appears in them
// and chem8 nowhere.
TEST(StartState, TakesTheFirstOfSeveralProducts) {
    HomeFolder home;
    ProgramFolder program;
    ProductFields first{.short_name = "physics7", .name = "Физика. 7 класс"};
    ProductFields second{.short_name = "chem8", .name = "Химия. 8 класс"};
    program.write_catalogue({test::product_record(first), test::product_record(second)});

    auto state = app::prepare_app_state(home.home_dir(), program.path());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->run.main_title, "Физика. 7 класс");
    EXPECT_EQ(state->run.full_name, "Ресурсы «Физика. 7 класс»");
    EXPECT_EQ(state->run.program_directory, home.home_dir() + "/physics7");
    EXPECT_EQ(state->run.user_directory, home.home_dir() + "/physics7/my_lesson");
    EXPECT_EQ(state->run.logs_directory, home.home_dir() + "/physics7/logs");
    EXPECT_EQ(state->run.application_path, program.path());
    // The user folder is made during the start, while the logs folder is only named:
    // logs_directory ends in physics7/logs, yet no such entry exists at this point.
    EXPECT_EQ(tree_of(home.home_dir()), (std::vector<std::string>{"physics7", "physics7/my_lesson"}));
    // The catalogue keeps both records; only the first is the product.
    EXPECT_EQ(state->documents.catalogue.data.size(), 2u);
    // Compares addresses, not contents. An equal copy would fail here, because a change made
    // through the product has to be visible in the catalogue.
    EXPECT_EQ(&state->documents.product.record(), &state->documents.catalogue.data.front().record());
}

// A date that is present is kept, while an empty text and an absent field both turn into
// 20.05.2024.
TEST(StartState, EmptyOrMissingBuildDateBecomesTheDefault) {
    const std::vector<std::pair<models::Value, std::string>> cases = {
        {"", "20.05.2024"},
        {nullptr, "20.05.2024"},  // no field at all
        {"01.09.2025", "01.09.2025"},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(expected);
        HomeFolder home;
        ProgramFolder program;
        program.write_product({.date_build = given});
        auto state = app::prepare_app_state(home.home_dir(), program.path());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->documents.product.date_build(), expected);
        // The default has to be written into the record itself. If only the accessor supplied it,
        // a reader of the raw field would see a different date.
        EXPECT_EQ(state->documents.catalogue.data.front().record().fields.get("date_build"), models::Value(expected));
    }
}

// The product's own icon is used only when its name leads to an existing regular file; in the
// other cases the run points to the installed icon.ico.
TEST(StartState, IconFallsBackToTheInstalledOneUnlessTheProductsFileExists) {
    struct Case {
        const char* what;
        models::Value icon;
        // True only where icon is a text, since the path of the file to create is built from it.
        bool create_file;
        const char* expected;  // relative to the program folder
    };
    const std::vector<Case> cases = {
        {"existing file", "_internal/product.png", true, "/_internal/product.png"},
        {"missing file", "_internal/product.png", false, "/_internal/icon.ico"},
        {"no icon", nullptr, false, "/_internal/icon.ico"},
        {"empty name", "", false, "/_internal/icon.ico"},
        {"a folder", "_internal", false, "/_internal/icon.ico"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HomeFolder home;
        ProgramFolder program;
        program.write_product({.icon = c.icon});
        if (c.create_file) {
            // The file has to exist before the start, because the choice of icon is made inside
            // prepare_app_state and is not repeated later.
            ASSERT_TRUE(models::write_whole_file(program.path() + "/" + std::string(c.icon.as_text()), "png").ok());
        }
        auto state = app::prepare_app_state(home.home_dir(), program.path());
        ASSERT_TRUE(state);
        // The expected value begins with a slash, so joining the two texts gives a full path such
        // as the program folder followed by /_internal/icon.ico.
        EXPECT_EQ(state->run.icon_path, program.path() + c.expected);
        // The window takes the path already resolved for the run, so the fallback is decided in
        // one place.
        EXPECT_EQ(app::main_window_options(*state).icon_path, state->run.icon_path);
    }
}

// Only the boolean true turns the tools on. The text "yes" does not count as true, and an absent
// field means off.
TEST(StartState, DeveloperToolsExactlyForADevelopmentProduct) {
    const std::vector<std::pair<models::Value, bool>> cases = {
        {true, true}, {false, false}, {nullptr, false}, {"yes", false}};
    for (const auto& [dev, expected] : cases) {
        // The trace shows the kind of the value as a number, not the value itself.
        SCOPED_TRACE(testing::Message() << "dev " << static_cast<int>(dev.kind()));
        HomeFolder home;
        ProgramFolder program;
        program.write_product({.dev = dev});
        auto state = app::prepare_app_state(home.home_dir(), program.path());
        ASSERT_TRUE(state);
        state->run.port = 4711;
        state->run.secret = "0123456789abcdef0123456789abcdef";
        const auto window = app::main_window_options(*state);
        EXPECT_EQ(window.developer_tools, expected);
        EXPECT_EQ(window.url, "http://localhost:4711/?token=0123456789abcdef0123456789abcdef");
        // From here on the expectations are the same for each case: the dev field changes the
        // tools and nothing else about the window.
        EXPECT_EQ(window.title, "Физика. 7 класс");
        EXPECT_EQ(window.language, "ru");
        EXPECT_TRUE(window.maximized);
        EXPECT_TRUE(window.resizable);
        EXPECT_EQ(window.width, 1280);
        EXPECT_EQ(window.height, 900);
    }
}

// The tree document and the "tree" field of the catalogue record are one list, so edits need no
// copying back before the catalogue is used.
TEST(StartState, ProductTreeIsTheCataloguesOwnList) {
    HomeFolder home;
    ProgramFolder program;
    program.write_product({.tree = {test::tree_node("t1", "Механика"), test::tree_node("t2", "Оптика")}});
    auto state = app::prepare_app_state(home.home_dir(), program.path());
    ASSERT_TRUE(state);
    ASSERT_EQ(state->documents.product_tree.data->size(), 2u);

    // A mark set through the tree document is a mark in the catalogue record.
    state->documents.product_tree.data->front().mapping().set("icon", "bookmark");
    // Adding an element may move the others in memory, so no reference to a node is held across
    // this line.
    state->documents.product_tree.data->push_back(test::tree_node("t3", "Звук"));
    // Looked up after both edits. The list began with t1 and t2, so with t3 it must hold three
    // nodes.
    const models::Value& tree = *state->documents.catalogue.data.front().record().fields.find("tree");
    ASSERT_EQ(tree.list().size(), 3u);
    EXPECT_EQ(tree.list().front().mapping().get("icon"), models::Value("bookmark"));
    // The node added after the start is found as well, so the names come from the list as it is
    // now.
    EXPECT_EQ(state->documents.product_tree.id_name_dict().get("t3"), models::Value("Звук"));
}

// A product without a tree must still give a list that can be dereferenced, with no current node
// chosen.
TEST(StartState, EmptyProductTreeLeavesTheDocumentItsOwnEmptyList) {
    HomeFolder home;
    ProgramFolder program;
    program.write_product({});
    auto state = app::prepare_app_state(home.home_dir(), program.path());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->documents.product_tree.data->empty());
    EXPECT_TRUE(state->documents.product_tree.cur_id.is_null());
}

TEST(StartState, LessonTreeHoldsOneFreshRoot) {
    HomeFolder home;
    ProgramFolder program;
    program.write_product({});
    // Both starts run on the same two folders, so the second one finds what the first one created.
    auto a = app::prepare_app_state(home.home_dir(), program.path());
    auto b = app::prepare_app_state(home.home_dir(), program.path());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->documents.lesson.data->size(), 1u);
    EXPECT_EQ(a->documents.lesson.data->front(), lesson::my_lesson());
    EXPECT_TRUE(a->documents.bookmarks.data->empty());
    // Two starts' roots share nothing: adding below one leaves the other empty.
    a->documents.lesson.data->front().mapping().find("children")->list().push_back(test::tree_node("x", "Папка"));
    EXPECT_TRUE(b->documents.lesson.data->front().mapping().find("children")->list().empty());
    // The source is checked too. If my_lesson() handed out a shared list of children, the folder
    // added above would turn up in each later fresh lesson.
    EXPECT_TRUE(lesson::my_lesson().mapping().find("children")->list().empty());
}

// Whatever is wrong with the catalogue, the outcome is the same: no state, one error line and a
// home folder that is left as it was.
TEST(StartState, WithoutAProductNothingIsCreatedAndTheCatalogueIsReportedDamaged) {
    struct Case {
        const char* what;
        // Puts the damage in place before the start. An ASSERT inside returns from this function
        // only, so a failed set-up is recorded while the case goes on.
        std::function<void(const ProgramFolder&)> prepare;
    };
    const std::vector<Case> cases = {
        {"missing", [](const ProgramFolder&) {}},
        {"empty list", [](const ProgramFolder& p) { p.write_catalogue({}); }},
        {"not a stream",
         [](const ProgramFolder& p) {
             ASSERT_TRUE(models::write_whole_file(p.catalogue_file(), "not a catalogue").ok());
         }},
        {"empty file",
         [](const ProgramFolder& p) { ASSERT_TRUE(models::write_whole_file(p.catalogue_file(), "").ok()); }},
        {"list of texts", [](const ProgramFolder& p) { p.write_catalogue({models::Value("ProductData")}); }},
        {"unreadable", [](const ProgramFolder& p) { fs::create_directories(p.catalogue_file()); }},
        {"short name leading out of the home folder",
         [](const ProgramFolder& p) { p.write_product({.short_name = "../../../tmp/x"}); }},
        {"icon outside the program folder",
         [](const ProgramFolder& p) { p.write_product({.icon = "../../../../etc/passwd"}); }},
        // Neither may block the start: a FIFO without a writer, a device without an end.
        {"a FIFO", [](const ProgramFolder& p) { ASSERT_EQ(::mkfifo(p.catalogue_file().c_str(), 0644), 0); }},
        {"a device", [](const ProgramFolder& p) { fs::create_symlink("/dev/zero", p.catalogue_file()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HomeFolder home;
        ProgramFolder program;
        c.prepare(program);
        fs::create_directories(home.home_dir() + "/update/installer");  // stays: the start ends before its removal

        // Captures from here, after the preparation, so that the list holds just the lines of the
        // start.
        LogCapture log;
        EXPECT_FALSE(app::prepare_app_state(home.home_dir(), program.path()));
        // The whole list is compared, so a second line about the same damage would fail the test
        // as well.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"error Данные приложения повреждены"}));
        // No product folder appears, which means the catalogue is judged before any folder is
        // made.
        EXPECT_EQ(tree_of(home.home_dir()), (std::vector<std::string>{"update", "update/installer"}));
    }
}

// A nested folder, plain files and a link cover the kinds of entry a broken-off update may leave.
TEST(StartState, StaleUpdateFolderIsRemovedWithEverythingInIt) {
    HomeFolder home;
    ProgramFolder program;
    program.write_product({});
    const std::string update = home.home_dir() + "/update";
    fs::create_directories(update + "/setup/bin");
    ASSERT_TRUE(models::write_whole_file(update + "/setup.zip", "zip").ok());
    ASSERT_TRUE(models::write_whole_file(update + "/setup/bin/install", "run").ok());
    // The link leads to the catalogue in the program folder, a file whose loss would be noticed
    // below.
    fs::create_symlink(program.catalogue_file(), update + "/link-out");

    LogCapture log;
    ASSERT_TRUE(app::prepare_app_state(home.home_dir(), program.path()));
    // symlink_status looks at the path itself, so even a dangling link left there would count as
    // still existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(update)));
    EXPECT_TRUE(fs::exists(program.catalogue_file()));  // a link is removed, not followed
    EXPECT_TRUE(log.lines().empty());
}

// As an ordinary user a read-only folder resists deletion; root deletes anything, so
// the check runs in a child that drops to "nobody".
TEST(StartState, WhatResistsDeletionInTheUpdateFolderStaysSilently) {
    HomeFolder home;
    ProgramFolder program;
    program.write_product({});
    const std::string update = home.home_dir() + "/update";
    fs::create_directories(update + "/unpacked/docs");
    fs::create_directories(update + "/locked");
    // Three of the files lie where they can be deleted, and stuck.bin lies in the folder that is
    // locked further down.
    for (const char* file : {"/setup.zip", "/unpacked/setup", "/unpacked/docs/readme.txt", "/locked/stuck.bin"})
        ASSERT_TRUE(models::write_whole_file(update + file, "x").ok());
    // When the test runs as root the child becomes another user, so the folders have to be open to
    // everyone for it to delete and create entries in them.
    for (const auto& entry : fs::recursive_directory_iterator(home.root()))
        if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
    // The iterator does not yield the folder it starts from, so the root needs its own call.
    fs::permissions(home.root(), fs::perms::all);
    fs::permissions(program.catalogue_file(), fs::perms::others_read, fs::perm_options::add);
    // Deleting a file takes write permission on its folder, not on the file. Without it stuck.bin
    // stays, and "locked" stays because it is not empty. This has to follow the loop above, which
    // would give the permission back.
    fs::permissions(update + "/locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // Giving up root cannot be undone within a process, so a child does it and reports through its
    // exit code.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        LogCapture log;
        // The start runs before the log is looked at. The child then leaves with _exit, so no
        // destructor runs there on the folders the parent still needs.
        const bool prepared = app::prepare_app_state(home.home_dir(), program.path()).has_value();
        ::_exit(!prepared ? 4 : log.lines().empty() ? 0 : 5);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives the owner write access again, so that an ordinary user can delete stuck.bin
    // afterwards. It stands before the assertions because a failing ASSERT leaves the test at
    // once.
    fs::permissions(update + "/locked", fs::perms::owner_all);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no user to drop to, 4: no product, 5: something was logged";
    // The zip file and "unpacked" are gone although "locked" failed, so one failure does not stop
    // the removal of the rest.
    EXPECT_EQ(tree_of(update), (std::vector<std::string>{"locked", "locked/stuck.bin"}));
}
