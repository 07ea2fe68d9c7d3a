#include "update_peer.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace kestrova::test {
namespace {

pid_t spawn(const std::vector<std::string>& argv, int stdout_fd) {
    std::vector<char*> args;
    // posix_spawnp takes pointers to writable characters, so they point into this copy. It is
    // complete before the first pointer is taken and lives until the call returns.
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on descriptor 1 is not close-on-exec, so it survives in the child while the
    // O_CLOEXEC original does not. A negative stdout_fd leaves the child with this process's own
    // output.
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

void run_command(const std::vector<std::string>& argv) {
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(argv, devnull);
    ::close(devnull);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
}

TestCertificates::TestCertificates() {
    // -nodes leaves the key unencrypted, so openssl does not stop to ask for a passphrase, here or
    // when the key signs.
    run_command({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 dir_.file("ca.key"), "-out", dir_.file("ca.pem"), "-days", "2", "-subj", "/CN=Kestrova test CA"});
}

std::pair<std::string, std::string> TestCertificates::server(const std::string& name) const {
    const std::string key = dir_.file(name + ".key");
    const std::string cert = dir_.file(name + ".pem");
    // The certificate is made last, after its key, so its presence serves as the mark that this
    // name was handled before. Repeated calls give the same pair.
    if (std::filesystem::exists(cert)) return {cert, key};
    const std::string request = dir_.file(name + ".csr");
    const std::string extensions = dir_.file(name + ".ext");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // openssl reads it. For "localhost" it is subjectAltName=DNS:localhost,IP:127.0.0.1.
    std::ofstream(extensions) << "subjectAltName=DNS:" << name << (name == "localhost" ? ",IP:127.0.0.1" : "") << "\n";
    run_command({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                 "-out", request, "-subj", "/CN=" + name});
    run_command({"openssl", "x509", "-req", "-in", request, "-CA", ca_file(), "-CAkey", dir_.file("ca.key"),
                 "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions});
    return {cert, key};
}

UpdatePeer::UpdatePeer(const TestCertificates& certificates, const std::string& name) : certificates_(certificates) {
    configure({{"account", "teacher"},
               // A password no checkout path holds: tests look for it on command lines.
               {"password", "pw-5c0e9d1a"},
               {"versions", nlohmann::json::object()},
               {"links", nlohmann::json::object()}});
    const auto [cert, key] = certificates_.server(name);
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = spawn({"python3", KESTROVA_UPDATE_PEER, cert, key, files_.path().string(), state_.file("config.json"),
                  state_.file("record.jsonl")},
                 pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string line;
    char c = 0;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipe_fds[0]);
    if (line.empty()) throw std::runtime_error("the update peer did not start");
    port_ = static_cast<std::uint16_t>(std::stoi(line));
}

UpdatePeer::~UpdatePeer() {
    // Waiting reaps the child and ensures it has ended before files_ and state_ are destroyed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

update::ServiceSettings UpdatePeer::settings() const {
    update::ServiceSettings settings;
    settings.service_address = address();
    settings.account_name = config_["account"].get<std::string>();
    settings.account_password = config_["password"].get<std::string>();
    settings.probe_address = address() + "/";
    settings.ca_file = certificates_.ca_file();
    settings.probe_timeout = std::chrono::milliseconds(2000);
    settings.request_timeout = std::chrono::milliseconds(5000);
    settings.stall_timeout = std::chrono::milliseconds(1000);
    settings.download_attempts = 5;
    settings.first_retry_pause = std::chrono::milliseconds(10);
    return settings;
}

void UpdatePeer::configure(const nlohmann::json& config) {
    config_ = config;
    const std::string target = state_.file("config.json");
    // The new document is written beside the old one and renamed over it, so a reader opening
    // config.json gets one whole document, never half of one.
    std::ofstream(target + ".tmp") << config_.dump();
    std::filesystem::rename(target + ".tmp", target);
}

std::string UpdatePeer::file_address(const std::string& name, const std::string& mode) const {
    return address() + "/files/" + (mode.empty() ? "" : mode + "/") + name;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<nlohmann::json> UpdatePeer::requests() const {
    std::vector<nlohmann::json> out;
    // If no record file exists yet, the stream fails to open, the loop does not run and the result
    // is empty.
    std::ifstream in(state_.file("record.jsonl"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
}

}  // namespace kestrova::test
