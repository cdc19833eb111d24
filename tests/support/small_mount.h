#pragma once
// A small private file system for tests of a full disk: a tmpfs of the given size mounted at
// a folder while this lives. Where the system does not let the test mount (no root, no
// rights in a container), Mounted() is false and the test skips.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

class TSmallMount {
public:
    TSmallMount(const std::string& folder, int kilobytes) : folder_(folder) {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~TSmallMount() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TSmallMount(const TSmallMount&) = delete;
    TSmallMount& operator=(const TSmallMount&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};
