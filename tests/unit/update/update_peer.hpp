#pragma once
// The tests' own update service: update_peer.py over HTTPS on loopback, with a CA and
// a server certificate made for it by openssl at test time.
#include "temp_dir.hpp"
#include "update/service_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::test {

// A CA, and server certificates signed by it for the names asked for.
class TestCertificates {
public:
    TestCertificates();
    [[nodiscard]] std::string ca_file() const { return dir_.file("ca.pem"); }
    // Certificate and key files for a server called `name` (with its loopback address
    // when the name is "localhost").
    [[nodiscard]] std::pair<std::string, std::string> server(const std::string& name) const;

private:
    TempDir dir_;
};

// Runs a command, throwing when it fails.
void run_command(const std::vector<std::string>& argv);

class UpdatePeer {
public:
    // The service with a certificate for `name`; files served from its own folder.
    UpdatePeer(const TestCertificates& certificates, const std::string& name = "localhost");
    ~UpdatePeer();
    UpdatePeer(const UpdatePeer&) = delete;
    UpdatePeer& operator=(const UpdatePeer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string address() const { return "https://localhost:" + std::to_string(port_); }
    // Settings that reach this service and trust the test CA, with short limits.
    [[nodiscard]] update::ServiceSettings settings() const;
    // The document the service answers from (account, password, versions, links).
    void configure(const nlohmann::json& config);
    [[nodiscard]] const nlohmann::json& config() const { return config_; }
    // A file served at /files/NAME and /files/MODE/NAME.
    [[nodiscard]] std::filesystem::path file(const std::string& name) const { return files_.path() / name; }
    [[nodiscard]] std::string file_address(const std::string& name, const std::string& mode = "") const;
    // Every request so far, oldest first.
    [[nodiscard]] std::vector<nlohmann::json> requests() const;

private:
    const TestCertificates& certificates_;
    TempDir files_;
    TempDir state_;
    nlohmann::json config_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A test suite whose services share one CA, made once for the suite.
class PeerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { certificates_ = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }
    static const TestCertificates& certificates() { return *certificates_; }

private:
    inline static std::unique_ptr<TestCertificates> certificates_;
};

// A file's whole content.
std::string read_file(const std::filesystem::path& path);

}  // namespace kestrova::test
