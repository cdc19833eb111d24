/*
 * Runs a real saned on a loopback address for as long as the object lives, so that tests can reach
 * SANE's test devices over the network. The constructor picks an address, writes one configuration
 * folder for the server and one for the client, starts the process and waits until it accepts
 * connections. On failure it leaves the reason in problem_ and no running server. The destructor
 * ends the whole process group.
 */
#include "tests/sane_net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSanePort = 6566;
const char* const kSaned = "/usr/sbin/saned";

sockaddr_in loopback(const std::string& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(kSanePort);
    inet_pton(AF_INET, address.c_str(), &in.sin_addr);
    return in;
}

// Binding is the test: it fails if the port is taken at that address. The socket is closed at
// once, leaving the port for saned.
bool portFree(const std::string& address) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in in = loopback(address);
    const bool free = bind(s, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
    close(s);
    return free;
}

// A completed connection shows that saned is listening; nothing is sent.
bool answers(const std::string& address) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in in = loopback(address);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
    close(s);
    return connected;
}

}  // namespace

TSanedServer::TSanedServer(const fs::path& testConfig, const fs::path& folder) {
    if (access(kSaned, X_OK) != 0) {
        problem_ = std::string(kSaned) + " is missing (Debian: sane-utils)";
        return;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 50 && address_.empty(); ++attempt) {
        // The second and last numbers run from 1 to 250, the third from 0 to 255. So 127.0.x.x,
        // where ordinary local services sit, is never drawn. The port stays fixed and the address
        // varies, so net.conf needs only the address.
        const std::string candidate = "127." + std::to_string(1 + random() % 250) + "." +
                                      std::to_string(random() % 256) + "." +
                                      std::to_string(1 + random() % 250);
        if (portFree(candidate)) address_ = candidate;
    }
    if (address_.empty()) {
        problem_ = "no loopback address with a free SANE port";
        return;
    }
    const fs::path serverConfig = folder / "saned.d";
    clientConfig_ = folder / "net.d";
    fs::create_directories(serverConfig);
    fs::create_directories(clientConfig_);
    for (const char* file : {"dll.conf", "test.conf"})
        fs::copy_file(testConfig / file, serverConfig / file, fs::copy_options::overwrite_existing);
    std::ofstream(serverConfig / "saned.conf") << "127.0.0.0/8\n";
    // With net as the only backend, the client sees just the devices that the server offers. Each
    // temporary stream closes at the end of its statement, so the files are complete before saned
    // starts.
    std::ofstream(clientConfig_ / "dll.conf") << "net\n";
    std::ofstream(clientConfig_ / "net.conf") << "connect_timeout = 10\n" << address_ << "\n";

    // Everything the child needs is made before the fork: a threaded program's child may
    // only call what is safe in a signal handler until it runs saned.
    const std::string log = (folder / "saned.log").string();
    const std::string configVariable = "SANE_CONFIG_DIR=" + serverConfig.string();
    const std::string port = std::to_string(kSanePort);
    // Holds pointers only, so configVariable must live until execve. An inherited SANE_CONFIG_DIR
    // is left out, so that the server's own folder is the one value.
    std::vector<char*> environment;
    for (char** v = environ; *v; ++v)
        if (std::string_view(*v).rfind("SANE_CONFIG_DIR=", 0) != 0) environment.push_back(*v);
    environment.push_back(const_cast<char*>(configVariable.c_str()));
    environment.push_back(nullptr);
    // -l makes saned listen by itself instead of being started by inetd, -e sends its messages to
    // stderr and so to the log, and -b and -p set address and port.
    const char* arguments[] = {kSaned,           "-l", "-e",         "-b",
                               address_.c_str(), "-p", port.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own: the children it forks for each connection go with it.
        setpgid(0, 0);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execve(kSaned, const_cast<char* const*>(arguments), environment.data());
        // Reached only if execve fails. _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    if (pid < 0) {
        problem_ = "saned could not be started";
        return;
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(pid, pid);
    pid_ = pid;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answers(address_)) {
        // Gives up early if saned has already exited, otherwise after 10 seconds. Resetting pid_
        // to -1 keeps the destructor from signalling a process that is gone.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() > until) {
            problem_ = "saned did not answer on " + address_ + " (see " + log + ")";
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TSanedServer::~TSanedServer() {
    // The guard matters because kill with 0 would signal the tests' own process group.
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // waitpid both notices the exit and reaps the process. After 5 seconds SIGKILL replaces the
    // polite request, and the blocking wait then ends soon.
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > until) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
