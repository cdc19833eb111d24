#pragma once
// saned serving SANE's test backend on a loopback address of its own, as an office shares a
// scanner, for the tests of SANE's network backend. The net backend always dials the SANE port
// (6566), so each server takes an address of 127.0.0.0/8 where that port is free: two test runs
// at once do not meet. Server and client keep private configurations under the given folder.
#include <sys/types.h>

#include <filesystem>
#include <string>

class TSanedServer {
public:
    // Starts saned over the test backend configuration in testConfig (dll.conf, test.conf);
    // Running() says whether it answers.
    TSanedServer(const std::filesystem::path& testConfig, const std::filesystem::path& folder);
    ~TSanedServer();
    TSanedServer(const TSanedServer&) = delete;
    TSanedServer& operator=(const TSanedServer&) = delete;

    // False, with Problem() saying why, when saned is missing or did not start.
    bool Running() const { return pid_ > 0; }
    const std::string& Problem() const { return problem_; }
    // The client configuration (dll.conf naming net, net.conf naming the address), for
    // SANE_CONFIG_DIR, and the network devices of the test backend's two devices.
    const std::filesystem::path& ClientConfig() const { return clientConfig_; }
    std::string DeviceName(int device = 0) const {
        return "net:" + address_ + ":test:" + std::to_string(device);
    }

private:
    std::string address_;
    std::filesystem::path clientConfig_;
    std::string problem_;
    pid_t pid_ = -1;
};
