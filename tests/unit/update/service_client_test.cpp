// The service's requests against the tests' own HTTPS service on loopback.
#include "log_capture.hpp"
#include "update/curl_request.hpp"
#include "update/service_client.hpp"
#include "update_peer.hpp"
#include "silent_address.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using kestrova::test::LogCapture;
using kestrova::test::UpdatePeer;
using namespace kestrova::update;

class ServiceClient : public kestrova::test::PeerTest {};

// Ends each line with a newline, so an empty list gives an empty string; used only in the probe
// test's failure message.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

// Online means that some HTTP answer arrived, whatever its status. A refused connection, a timeout
// and a certificate that does not fit the address all count as offline.
TEST_F(ServiceClient, TheProbeIsOnlineOnAnyAnswerAndOfflineWithoutOne) {
    UpdatePeer peer(certificates());
    UpdatePeer other_name(certificates(), "other.test");
    // Both sockets stay bound until the test ends, so no other process can take their ports while
    // the cases run.
    kestrova::test::SilentAddress silent;
    kestrova::test::ClosedPort closed;
    struct Case {
        const char* what;
        std::string address;
        bool online;
    };
    const Case cases[] = {
        {"an answer 404", peer.address() + "/", true},
        {"an answer 500", peer.file_address("x", "error"), true},
        {"nothing listening", "https://127.0.0.1:" + std::to_string(closed.port()) + "/", false},
        {"a peer that never answers", "https://127.0.0.1:" + std::to_string(silent.port()) + "/", false},
        {"a certificate of another name", "https://localhost:" + std::to_string(other_name.port()) + "/", false},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that lines logged by an earlier case are not counted in
        // this one.
        LogCapture log;
        auto settings = peer.settings();
        settings.probe_address = c.address;
        // The silent peer can only end by this timeout. 500 ms stays well below the 3 seconds
        // allowed underneath, even with slow start-up.
        settings.probe_timeout = std::chrono::milliseconds(500);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(CheckInternetConnection(settings), c.online) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.what;
        const auto lines = log.lines();
        if (c.online) {
            EXPECT_TRUE(lines.empty()) << c.what << ": " << joined(lines);
        } else {
            // ASSERT rather than EXPECT, because lines[0] is read next and must exist.
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_TRUE(lines[0].starts_with("error ")) << lines[0];
            // "error " takes 6 characters, so a size above 10 means that at least 5 characters of
            // text follow it.
            EXPECT_GT(lines[0].size(), 10u) << "the failure's own text: " << lines[0];
        }
    }
}

TEST_F(ServiceClient, TheSystemStoreDoesNotTrustAStrangeCertificate) {
    UpdatePeer peer(certificates());
    auto settings = peer.settings();
    // The cleared ca_file is the only change from the peer's usual settings, so the certificate
    // alone causes both failures: the probe answers false, the version request throws.
    settings.ca_file.clear();
    EXPECT_FALSE(CheckInternetConnection(settings));
    EXPECT_THROW(getVersion(settings, "p1"), std::runtime_error);
}

TEST_F(ServiceClient, AnAccountWithFormCharactersReachesTheServiceIntactAndIsNeverLogged) {
    UpdatePeer peer(certificates());
    // In an unescaped form body "&" and "=" would split the field, "+" would turn into a blank and
    // "%" would start an escape. "é" adds a character of more than one byte.
    const std::string password = "p&ss=w rd+%/?é";
    const std::string account = "учитель & co=1";
    auto config = peer.config();
    // The peer is given the same pair that the client sends, so login_ok tells whether it arrived
    // unchanged.
    config["account"] = account;
    config["password"] = password;
    config["versions"]["p1"] = {"9.1.0"};
    peer.configure(config);
    // Set up before the first login, so the capture covers the accepted logins as well as the
    // refused one.
    LogCapture log;
    auto settings = peer.settings();
    EXPECT_FALSE(getTokens(settings, account, password).empty());
    EXPECT_EQ(getVersion(settings, "p1"), "9.1.0");
    // A wrong password fails without its text in the failure.
    settings.account_password = "wrong & bad=" + password;
    try {
        (void)getVersion(settings, "p1");
        ADD_FAILURE() << "a refused login gave a version";
    } catch (const std::runtime_error& e) {
        // The refused password ends with the real one, so one search finds either of them in the
        // message.
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << e.what();
    }
    const auto requests = peer.requests();
    // ASSERT guards the indexing below. The last request is the refused login, since no version
    // request follows without a token.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_TRUE(requests[0]["headers_ok"]);
    EXPECT_TRUE(requests[0]["login_ok"]);
    EXPECT_FALSE(requests.back()["login_ok"]);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(ServiceClient, EachRequestLogsInAnewAndReadsTheFirstElement) {
    UpdatePeer peer(certificates());
    auto config = peer.config();
    config["versions"]["p1"] = {"9.2.0", "8.0.0"};
    // A braced list of pairs with string keys becomes a JSON object, so this is an array of two
    // objects, one with a null link.
    config["links"]["p1"] = {{{"LinuxLink", "https://x/a.zip"}, {"WinLink", nullptr}}, {{"LinuxLink", "other"}}};
    peer.configure(config);
    const auto settings = peer.settings();
    // The service takes each token once: a reused token would fail the second call.
    EXPECT_EQ(getVersion(settings, "p1"), "9.2.0");
    EXPECT_EQ(getVersion(settings, "p1"), "9.2.0");
    // Links come back as the whole array, second object and null included, while a version is only
    // the first element.
    EXPECT_EQ(getFiles(settings, "p1"), config["links"]["p1"]);
    int token_requests = 0;
    for (const auto& r : peer.requests()) {
        if (r["path"] == "/api/auth/token") ++token_requests;
        else EXPECT_TRUE(r["token_ok"]) << r.dump();
    }
    // Two version calls and one links call, each with a login of its own, make 3.
    EXPECT_EQ(token_requests, 3);
}

TEST_F(ServiceClient, RequestsFailOnAnswersWithoutWhatIsRead) {
    UpdatePeer peer(certificates());
    UpdatePeer other_name(certificates(), "other.test");
    kestrova::test::ClosedPort closed;
    auto config = peer.config();
    // "object" becomes {"version": "9.1"}, valid JSON of the wrong shape. json::array() is needed
    // for "empty", as bare braces would make null.
    config["versions"] = {
        {"empty", nlohmann::json::array()}, {"object", {{"version", "9.1"}}}, {"text", {{"$raw", "<html>9.1</html>"}}}};
    config["links"] = {{"empty", nlohmann::json::array()}, {"object", {{"LinuxLink", "x"}}}};
    peer.configure(config);
    struct Case {
        const char* what;
        std::function<void(ServiceSettings&)> change;
        std::string uid;
        bool links;
    };
    // The first six cases keep the settings and vary only the uid; the last four change the
    // settings to break the login or the connection.
    const Case cases[] = {
        {"an empty version array", [](ServiceSettings&) {}, "empty", false},
        {"a version answer that is no array", [](ServiceSettings&) {}, "object", false},
        {"a version answer that is no JSON", [](ServiceSettings&) {}, "text", false},
        {"an unknown product", [](ServiceSettings&) {}, "none", false},
        {"an empty links array", [](ServiceSettings&) {}, "empty", true},
        {"a links answer that is no array", [](ServiceSettings&) {}, "object", true},
        {"a token answer without access_token", [](ServiceSettings& s) { s.account_password = "x"; }, "empty", true},
        {"nothing listening",
         [&](ServiceSettings& s) { s.service_address = "https://127.0.0.1:" + std::to_string(closed.port()); }, "empty",
         false},
        {"a certificate of another name",
         [&](ServiceSettings& s) { s.service_address = "https://localhost:" + std::to_string(other_name.port()); },
         "empty", false},
        {"a plain-text service address",
         [&](ServiceSettings& s) { s.service_address = "http://localhost:" + std::to_string(peer.port()); }, "empty",
         false},
    };
    for (const auto& c : cases) {
        // Fresh settings for each case, so one case's change does not carry over into the next.
        auto settings = peer.settings();
        c.change(settings);
        if (c.links) {
            EXPECT_THROW(getFiles(settings, c.uid), std::runtime_error) << c.what;
        } else {
            EXPECT_THROW(getVersion(settings, c.uid), std::runtime_error) << c.what;
        }
    }
}

TEST(FormEscape, LettersAndDigitsStandAndTheRestIsPercentEncoded) {
    EXPECT_EQ(form_escape("Teacher42"), "Teacher42");
    // A blank becomes %20, not "+"; "&" is byte 26 and "=" byte 3D in hexadecimal.
    EXPECT_EQ(form_escape("a&b=c d"), "a%26b%3Dc%20d");
    // A literal plus has to be escaped, since form decoding reads a bare one as a blank.
    EXPECT_EQ(form_escape("+%"), "%2B%25");
}

}  // namespace
