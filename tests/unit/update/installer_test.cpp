// The installer's signature, its start, and the unpacking of the update archive.
#include "archive/pack_folder.hpp"
#include "temp_dir.hpp"
#include "test_installer.hpp"
#include "update/installer_signature.hpp"
#include "update/installer_start.hpp"
#include "update/update_unzip.hpp"
#include "update_peer.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using kestrova::test::InstallerKeys;
using kestrova::test::TempDir;
using kestrova::test::wait_for_file;
using kestrova::test::write_installer;
using namespace kestrova::update;
namespace fs = std::filesystem;

// Two key pairs, made once for the suite and shared by its tests: keys signs what is expected to
// verify, other_keys gives a signature by the wrong key. Tests only sign and read the public key,
// so the order they run in doesn't matter.
class Installer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        keys = new InstallerKeys();
        other_keys = new InstallerKeys();
    }
    static void TearDownTestSuite() {
        delete keys;
        delete other_keys;
    }
    static InstallerKeys* keys;
    static InstallerKeys* other_keys;
};
InstallerKeys* Installer::keys = nullptr;
InstallerKeys* Installer::other_keys = nullptr;

TEST_F(Installer, OnlyAnUnalteredInstallerSignedWithTheKeyVerifies) {
    struct Case {
        const char* what;
        // Runs between signing and verifying, so each case starts from a correctly signed
        // installer and may then spoil it.
        std::function<void(const fs::path&)> after_signing;
        // Hex text. An empty key and one of 64 z must both come back as a failed result, even
        // though the installer itself is correctly signed.
        std::string key;
        bool ok;
    };
    const Case cases[] = {
        {"signed and unaltered", [](const fs::path&) {}, keys->public_key(), true},
        {"a byte changed", [](const fs::path& f) { std::ofstream(f, std::ios::app) << " "; }, keys->public_key(),
         false},
        {"no signature", [](const fs::path& f) { fs::remove(f.string() + ".sig"); }, keys->public_key(), false},
        {"a signature cut short", [](const fs::path& f) { fs::resize_file(f.string() + ".sig", 63); },
         keys->public_key(), false},
        {"signed with another key", [](const fs::path& f) { other_keys->sign(f); }, keys->public_key(), false},
        {"no key set", [](const fs::path&) {}, "", false},
        {"a key that is no hex", [](const fs::path&) {}, std::string(64, 'z'), false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path installer = dir.path() / "kestrova-installer.run";
        write_installer(installer, dir.path() / "marker");
        keys->sign(installer);
        c.after_signing(installer);
        const auto verified = verify_installer(installer, c.key);
        EXPECT_EQ(verified.ok(), c.ok) << c.what << ": " << verified.reason();
    }
}

TEST_F(Installer, StartsWithItsExecutePermissionWithoutTheProgramsFilesAndIsNotWaitedFor) {
    TempDir dir;
    const fs::path installer = dir.path() / "a-installer.run";
    // Reports the files it was given, then keeps running past the start's return.
    write_installer(installer, dir.path() / "marker",
                    "ls /proc/$$/fd > '" + dir.file("fds") + "'\nsleep 2\necho done > '" + dir.file("finished") + "'");
    // Leaves no execute permission, so the start succeeds only if start_installer sets it itself.
    fs::permissions(installer, fs::perms::owner_read | fs::perms::owner_write);
    // A descriptor without O_CLOEXEC lives on through exec, so it stays out of the installer only
    // if the start closes it.
    const int inherited = ::open(dir.file("open-file").c_str(), O_CREAT | O_WRONLY, 0600);  // no CLOEXEC
    ASSERT_GE(inherited, 3);
    ASSERT_TRUE(start_installer(installer).ok());
    // The script sleeps 2 seconds before writing this file, so finding it here would mean that the
    // start had waited.
    EXPECT_FALSE(fs::exists(dir.file("finished")));
    ASSERT_TRUE(wait_for_file(dir.path() / "marker"));
    ::close(inherited);
    std::istringstream fds(kestrova::test::read_file(dir.file("fds")));
    for (std::string fd; fds >> fd;) {
        EXPECT_NE(fd, std::to_string(inherited)) << "the installer got the program's open file";
    }
    EXPECT_FALSE(start_installer(dir.path() / "missing-installer.run").ok());
}

TEST_F(Installer, GetsItsArgumentsWordForWordItsOwnTemporaryFolderAndIsReapedWhenItEnds) {
    TempDir dir;
    const fs::path installer = dir.path() / "a-installer.run";
    write_installer(installer, dir.path() / "marker",
                    "printf '%s|' \"$@\" > '" + dir.file("arguments") + "'\nprintf '%s' \"$TMPDIR\" > '" +
                        dir.file("temporary") + "'");
    // Blanks, a semicolon, $(no) and quotes would be split or run if the arguments went through a
    // shell command line. The script prints each argument with a bar behind it, so a split would
    // show as an extra bar.
    const std::string folder = dir.path().string() + "/папка с пробелом; $(no) 'shell'";
    const auto started = start_installer(installer, {folder, "--second"});
    ASSERT_TRUE(started.ok()) << started.reason();
    // No cancel flag: this waits until the installer has ended, so the two files it writes are
    // complete when read below.
    reap_installer(*started, nullptr);
    EXPECT_EQ(kestrova::test::read_file(dir.file("arguments")), folder + "|--second|");
    // Its temporary files go to a fresh folder of its own beside it, not the shared /tmp.
    EXPECT_EQ(kestrova::test::read_file(dir.file("temporary")), (dir.path() / "tmp").string());
    EXPECT_TRUE(fs::is_directory(dir.path() / "tmp"));
    // Nothing is left to wait for: the child is gone, no zombie stays behind.
    errno = 0;
    // waitpid fails with ECHILD because reap_installer has already collected this child; a zombie
    // would give its pid here instead.
    EXPECT_EQ(::waitpid(*started, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Installer, TheWaitForARunningInstallerEndsWhenTheProgramDoesAndLeavesItRunning) {
    TempDir dir;
    const fs::path installer = dir.path() / "a-installer.run";
    // exec puts sleep in place of the shell, so the started pid is the sleeping process itself and
    // the SIGKILL below ends it without leaving a child of the shell behind.
    write_installer(installer, dir.path() / "marker", "exec sleep 30");
    const auto started = start_installer(installer);
    ASSERT_TRUE(started.ok()) << started.reason();
    std::atomic<bool> cancel{false};
    std::thread reaper([&] { reap_installer(*started, &cancel); });
    // May come before the reaper has begun to wait or after; in both cases it has to return.
    cancel.store(true);
    const auto asked = std::chrono::steady_clock::now();
    reaper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // 0 means the child exists and has not ended. It is still this process's to collect, which the
    // kill and the blocking wait after this do.
    EXPECT_EQ(::waitpid(*started, nullptr, WNOHANG), 0) << "the installer did not keep running";
    ::kill(*started, SIGKILL);
    ::waitpid(*started, nullptr, 0);
}

TEST(FindInstaller, TakesTheSystemsPatternTheFirstByNameAndNoLinks) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string tag;
        std::string found;  // "" for none
    };
    // The tag picks both the name ending and the depth of the search: nix takes -installer.run
    // from the top folder only, win finds -installer.exe in subfolders too, and plan9 finds
    // nothing.
    const Case cases[] = {
        {"a Linux installer at the top", {"readme.txt", "kestrova-installer.run"}, "nix", "kestrova-installer.run"},
        {"the first of two by name", {"b-installer.run", "a-installer.run"}, "nix", "a-installer.run"},
        {"a Linux installer in a subfolder", {"sub/kestrova-installer.run"}, "nix", ""},
        {"a signature is no installer", {"kestrova-installer.run.sig"}, "nix", ""},
        {"a Windows installer in a subfolder",
         {"setup/bin/kestrova-installer.exe"},
         "win",
         "setup/bin/kestrova-installer.exe"},
        {"a Windows installer for Linux", {"kestrova-installer.exe"}, "nix", ""},
        {"an unknown system", {"kestrova-installer.run"}, "plan9", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Files are created in the order listed, b before a in the two-file case, so the first by
        // name isn't the first made.
        for (const auto& name : c.files) {
            fs::create_directories((dir.path() / name).parent_path());
            std::ofstream(dir.path() / name) << "x";
        }
        const auto found = find_installer(dir.path(), c.tag);
        EXPECT_EQ(found ? fs::relative(*found, dir.path()).generic_string() : "", c.found) << c.what;
    }
    TempDir dir;
    std::ofstream(dir.path() / "elsewhere") << "x";
    // The link's own name fits the pattern and its target is a regular file, so only its being a
    // link can rule it out.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "linked-installer.run");
    EXPECT_FALSE(find_installer(dir.path(), "nix")) << "a link was taken";
}

TEST_F(Installer, UnpackingRunsOnlyAVerifiedInstallerFromAWholeArchive) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& content, const fs::path& marker)> fill;
        bool zip;
        bool ok;
    };
    // Signing comes last, over the finished script; the tampered case appends a line after it, so
    // its signature is there but no longer fits.
    auto signed_installer = [](const fs::path& content, const fs::path& marker) {
        write_installer(content / "kestrova-installer.run", marker);
        keys->sign(content / "kestrova-installer.run");
    };
    const Case cases[] = {
        {"a signed installer", signed_installer, true, true},
        {"a tampered installer",
         [&](const fs::path& content, const fs::path& marker) {
             signed_installer(content, marker);
             std::ofstream(content / "kestrova-installer.run", std::ios::app) << "echo more\n";
         },
         true, false},
        {"an unsigned installer",
         [](const fs::path& content, const fs::path& marker) {
             write_installer(content / "kestrova-installer.run", marker);
         },
         true, false},
        {"no installer", [](const fs::path& content, const fs::path&) { std::ofstream(content / "readme.txt") << "x"; },
         true, false},
        {"no ZIP archive", [](const fs::path&, const fs::path&) {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        // Apart from home, so that an installer in the update folder can only have come out of the
        // archive.
        TempDir content;
        const fs::path folder = home.path() / "update";
        fs::create_directories(folder);
        const fs::path marker = home.path() / "marker";
        const fs::path archive = folder / "update.zip";
        c.fill(content.path(), marker);
        if (c.zip) {
            ASSERT_TRUE(kestrova::archive::pack_folder(content.path(), archive).ok());
        } else {
            // Begins with PK like a ZIP file but has none of the structure, so a check of the
            // first bytes alone would let it pass.
            std::ofstream(archive) << "PK this is not a whole archive";
        }
        std::ostringstream out;
        const auto result = unZipUpdate(archive, "nix", keys->public_key(), out);
        EXPECT_EQ(result.ok(), c.ok) << result.reason();
        if (c.ok) {
            // The start doesn't wait for the installer, so its marker may appear after unZipUpdate
            // has returned.
            EXPECT_TRUE(wait_for_file(marker));
            EXPECT_FALSE(fs::exists(archive)) << "the archive was kept";
            EXPECT_EQ(out.str(), (folder / "kestrova-installer.run").generic_string() + "\n");
        } else {
            EXPECT_FALSE(fs::exists(marker)) << "a refused installer ran";
        }
    }
    std::ostringstream out;
    EXPECT_FALSE(unZipUpdate("/nonexistent/update/update.zip", "nix", keys->public_key(), out).ok());
}

TEST_F(Installer, NoEntryOfTheArchiveLandsOutsideTheUpdateFolder) {
    TempDir home;
    // One level below home, so the entry named with ../../ climbs to home's parent. Both that
    // folder and home are checked below, which also catches a climb that was only partly undone.
    const fs::path folder = home.path() / "update";
    fs::create_directories(folder);
    const fs::path archive = folder / "update.zip";
    // Names climbing out, an absolute name and a link: written by Python's zipfile.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('../../escaped-installer.run', '#!/bin/sh\\n')\n"
        "z.writestr('/tmp/kestrova-absolute-entry', 'x')\n"
        "link = zipfile.ZipInfo('link-installer.run')\n"
        "link.external_attr = (0o120777 << 16)\n"
        "z.writestr(link, '/etc/passwd')\n"
        "z.close()\n";
    // Removes what an earlier run may have left, so that the later check speaks of this run alone.
    fs::remove("/tmp/kestrova-absolute-entry");
    // pack_folder takes its names from a real folder, which can't hold an entry called ../../ or
    // an absolute one, so a script writes this archive.
    kestrova::test::run_command({"python3", "-c", script, archive.string()});
    std::ostringstream out;
    EXPECT_FALSE(unZipUpdate(archive, "nix", keys->public_key(), out).ok());
    EXPECT_FALSE(fs::exists(home.path() / "escaped-installer.run"));
    EXPECT_FALSE(fs::exists(home.path().parent_path() / "escaped-installer.run"));
    EXPECT_FALSE(fs::exists("/tmp/kestrova-absolute-entry"));
    // Walks all of home, since a link written anywhere in it counts, also under another name.
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
    }
}

}  // namespace
