// A whole update run against the tests' own service: links, download, unpacking,
// verification and the installer's start.
#include "archive/pack_folder.hpp"
#include "test_installer.hpp"
#include "update/update_run.hpp"
#include "update_peer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using kestrova::test::InstallerKeys;
using kestrova::test::TempDir;
using kestrova::test::UpdatePeer;
using namespace kestrova::update;
namespace fs = std::filesystem;

// Each test gets its own peer and home folder, while the CA and the installer keys are made once
// and shared by the suite.
class UpdateRun : public kestrova::test::PeerTest {
protected:
    // This hides the base class's function of the same name, and GoogleTest calls just this one.
    // Without the explicit call the CA would not be made and certificates() would dereference a
    // null pointer.
    static void SetUpTestSuite() {
        PeerTest::SetUpTestSuite();
        keys = std::make_unique<InstallerKeys>();
    }
    static void TearDownTestSuite() {
        keys.reset();
        PeerTest::TearDownTestSuite();
    }
    inline static std::unique_ptr<InstallerKeys> keys;

    // The service offering an archive with a signed installer that writes marker.
    static void offer_installer(UpdatePeer& peer, const fs::path& marker, const nlohmann::json& links) {
        // The folder is only needed until it is packed; the archive itself goes into the peer's
        // served files.
        TempDir content;
        kestrova::test::write_installer(content.path() / "kestrova-installer.run", marker);
        keys->sign(content.path() / "kestrova-installer.run");
        // Some weight, so a broken transfer breaks inside the data.
        std::ofstream(content.path() / "data.bin") << std::string(200000, 'd');
        // ASSERT_TRUE needs a function returning void. On failure it leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(kestrova::archive::pack_folder(content.path(), peer.file("update.zip")).ok());
        // Working on a copy of the current document keeps the account and password while the links
        // for p1 are added.
        auto config = peer.config();
        config["links"]["p1"] = links;
        peer.configure(config);
    }
};

TEST_F(UpdateRun, FetchesUnpacksAndStartsTheInstallerForThisSystem) {
    struct Case {
        const char* what;
        std::string mode;
        bool ok;
    };
    // The mode becomes a part of the download path: "break" gives /files/break/update.zip and the
    // empty mode gives /files/update.zip. The first three cases must still end with the installer
    // running.
    const Case cases[] = {{"a plain transfer", "", true},
                          {"a broken transfer", "break", true},
                          {"a server ignoring ranges", "ignore-range", true},
                          {"a server failing", "error", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer and home for each case keep a marker or record of one case from counting in
        // the next.
        UpdatePeer peer(certificates());
        TempDir home;
        const fs::path marker = home.path() / "marker";
        // The outermost braces make a JSON array and the next ones an object, so the links are a
        // list holding one record with three entries.
        offer_installer(peer, marker,
                        {{{"WinLink", "https://nowhere.invalid/w.zip"},
                          {"LinuxLink", peer.file_address("update.zip", c.mode)},
                          {"MacLink", nullptr}}});
        // What an earlier run left goes.
        fs::create_directories(home.path() / "update");
        std::ofstream(home.path() / "update" / "update.zip") << "left over";
        auto settings = peer.settings();
        // This must be the public half of the pair that signed the installer in offer_installer.
        settings.installer_public_key = keys->public_key();
        std::ostringstream out;
        const auto result = start_update(settings, "p1", home.path().string(), {}, nullptr, out);
        EXPECT_EQ(result.ok(), c.ok) << result.reason() << "\n" << out.str();
        if (c.ok) {
            // The marker shows that the installer ran, not merely that it was unpacked. Waiting
            // allows for it to be written after start_update has returned.
            EXPECT_TRUE(kestrova::test::wait_for_file(marker));
            EXPECT_TRUE(fs::exists(home.path() / "update" / "kestrova-installer.run"));
            EXPECT_FALSE(fs::exists(home.path() / "update" / "update.zip"));
        } else {
            EXPECT_FALSE(fs::exists(marker));
        }
    }
}

TEST_F(UpdateRun, FailsWithoutALinkForThisSystemAndDownloadsNothing) {
    struct Case {
        const char* what;
        nlohmann::json links;
    };
    // Here too the outer braces are the list: the third case is [{"LinuxLink": 7}] and the last is
    // a list holding a bare text.
    const Case cases[] = {
        {"no LinuxLink", {{{"WinLink", "https://x/w.zip"}, {"MacLink", "https://x/m.zip"}}}},
        {"a null LinuxLink", {{{"WinLink", "https://x/w.zip"}, {"LinuxLink", nullptr}}}},
        {"a LinuxLink that is no text", {{{"LinuxLink", 7}}}},
        {"a record that is no object", {"https://x/l.zip"}},
    };
    for (const auto& c : cases) {
        UpdatePeer peer(certificates());
        TempDir home;
        offer_installer(peer, home.path() / "marker", c.links);
        std::ostringstream out;
        EXPECT_FALSE(start_update(peer.settings(), "p1", home.path().string(), {}, nullptr, out).ok()) << c.what;
        // The peer's own record shows that nothing was fetched, which the failed result alone
        // would not prove. Other requests, such as those for the links, are allowed.
        for (const auto& request : peer.requests()) {
            EXPECT_FALSE(request["path"].get<std::string>().starts_with("/files/")) << c.what;
        }
        EXPECT_EQ(out.str(), "") << c.what;
    }
    UpdatePeer peer(certificates());
    TempDir home;
    auto settings = peer.settings();
    settings.account_password = "wrong";
    std::ostringstream out;
    EXPECT_FALSE(start_update(settings, "p1", home.path().string(), {}, nullptr, out).ok()) << "a refused login";
}

}  // namespace
