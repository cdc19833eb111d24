#include "cli/pdf_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/name_pattern.h"
#include "cli/messages.h"
#include "platform/streams/error_text.h"
#include "platform/streams/temp_file.h"

namespace {

// The numbers tried for a free name before a run gives up: a folder holding that many of one
// pattern's files is not a folder a scan should go on filling.
constexpr int kMaxNumber = 1000000;

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool taken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The whole file written to standard output; 0 or the system's error.
int copyToStandardOutput(const std::string& path) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(STDOUT_FILENO, buffer + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0)
                error = errno;
            else
                done += put;
        }
        if (error) break;
    }
    ::close(in);
    return error;
}

}  // namespace

std::optional<std::string> FolderProblem(const std::string& given) {
    const std::string folder = given.empty() ? "." : given;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return ScanText::FolderUnusable(folder, SystemErrorText(errno));
    if (!S_ISDIR(info.st_mode)) return ScanText::NotAFolder(folder);
    // A file is made there and dropped: permissions say nothing of a read-only mount, of /proc
    // or, for root, of anything.
    TTempFile probe;
    if (const int error = probe.Create(folder + "/.velorin-scan", 0600))
        return ScanText::FolderNotWritable(folder, SystemErrorText(error));
    return std::nullopt;
}

std::optional<std::string> PdfTargetProblem(const std::string& target) {
    if (auto problem = FolderProblem(folderOf(target))) return problem;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return ScanText::NameIsAFolder(target);
    // The save would replace it through the folder; a file its owner protected stays as it is.
    if (::access(target.c_str(), W_OK) != 0)
        return ScanText::FileNotWritable(target, SystemErrorText(errno));
    return std::nullopt;
}

TPdfTargets::TPdfTargets(const TScanOptions& options, const std::tm& started)
    : toStandardOutput_(PdfToStandardOutput(options)) {
    const std::string filled = WithDateAndTime(options.out, started);
    numbered_ = !toStandardOutput_ && (filled != options.out || HasNumberField(filled) ||
                                       options.split > 0 || options.splitBlank);
    extension_ = filled.size() >= 4 ? filled.substr(filled.size() - 4) : "";
    pattern_ = numbered_ ? filled.substr(0, filled.size() - extension_.size()) : filled;
}

std::optional<std::string> TPdfTargets::Problem() const {
    if (toStandardOutput_) return std::nullopt;
    if (!numbered_) return PdfTargetProblem(pattern_);
    // The first name that would be taken must be free to write.
    for (int k = 1; k <= kMaxNumber; ++k) {
        const std::string name = NumberedName(pattern_, std::uint64_t(k)) + extension_;
        if (!taken(name)) return PdfTargetProblem(name);
    }
    return ScanText::NoFreeName(pattern_ + extension_);
}

std::string TPdfTargets::WritePath() {
    ++parts_;
    if (!numbered_ && !toStandardOutput_) return pattern_;
    // A hidden name of this run's own, beside the files it becomes (standard output's in the
    // temporary folder), so that taking the name is a rename within one file system.
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = toStandardOutput_
                                   ? std::string(temporary && *temporary ? temporary : "/tmp")
                                   : folderOf(pattern_);
    return folder + "/.velorin-scan-" + std::to_string(::getpid()) + "-" + std::to_string(parts_) +
           ".pdf";
}

TPdfTargets::TNamed TPdfTargets::Name(const std::string& path) {
    if (!numbered_ && !toStandardOutput_) return {path, {}};
    if (toStandardOutput_) {
        const int error = copyToStandardOutput(path);
        ::unlink(path.c_str());
        if (error) return {"-", SystemErrorText(error)};
        return {"-", {}};
    }
    // The first free number when the part is done: another run may have taken one since the
    // check, and its file is never replaced.
    for (int k = 1; k <= kMaxNumber; ++k) {
        const std::string name = NumberedName(pattern_, std::uint64_t(k)) + extension_;
        if (taken(name)) continue;
        const int moved = MoveWithoutReplacing(path, name);
        if (moved == 0) return {name, {}};
        if (moved != EEXIST) {
            ::unlink(path.c_str());
            return {name, SystemErrorText(moved)};
        }
    }
    ::unlink(path.c_str());
    return {{}, ScanText::NoFreeName(pattern_ + extension_)};
}
