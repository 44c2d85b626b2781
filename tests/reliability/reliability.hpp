#pragma once
// Helpers for the failure tests: checks that must run in a child process
// (as an unprivileged user, or in a mount namespace of their own with a
// small or read-only tmpfs), mailboxes with many distinct addresses, and
// the bytes an output file must hold.

#include "support/tempfolder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pellacot::testing {

inline constexpr uid_t nobody = 65534;

// What a child reports back beyond its exit code.
struct ChildResult {
    int code = -1;  // 0: all its checks passed
    bool skipped = false;
    std::string reason;
};

namespace detail {
inline int& skippipe() {
    static int fd = -1;
    return fd;
}
}  // namespace detail

// Ends the child as skipped, e.g. when the kernel refuses a mount. Only for
// use inside runinchild: anywhere else it would end the whole test run.
[[noreturn]] inline void skipchild(const std::string& reason) {
    if (detail::skippipe() >= 0) {
        [[maybe_unused]] const auto n = ::write(detail::skippipe(), reason.data(), reason.size());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(77);
}

// Runs body in a forked child. Its expectations print as usual; a failed one
// makes the child's exit code 1. The child never returns into the test run.
inline ChildResult runinchild(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, false, std::strerror(errno)};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return {-1, false, std::strerror(errno)};
    if (pid == 0) {
        ::close(fds[0]);
        detail::skippipe() = fds[1];
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.reason.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.skipped = result.code == 77;
    return result;
}

// In the test body: runs the child and passes its verdict on.
#define PELLACOT_EXPECT_CHILD(body)                                                                          \
    do {                                                                                                     \
        const ::pellacot::testing::ChildResult child_ = ::pellacot::testing::runinchild(body);               \
        if (child_.skipped) GTEST_SKIP() << child_.reason;                                                   \
        EXPECT_EQ(child_.code, 0) << "the checks in the child process failed (see above) " << child_.reason; \
    } while (false)

// In a child: become the unprivileged user "nobody" when running as root, so
// that permission bits count. Folders the child must use have to be open to it.
inline void dropprivileges() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        skipchild(std::string("cannot drop privileges: ") + std::strerror(errno));
}

// Lets a child that dropped its privileges work in the folder.
inline void opentoall(const std::string& folder) { ::chmod(folder.c_str(), 0777); }

// In a child: a mount namespace of its own, so that mounts vanish with it.
inline void privatemounts() {
    if (::geteuid() != 0) skipchild("mounting a tmpfs needs root");
    if (::unshare(CLONE_NEWNS) != 0) skipchild(std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        skipchild(std::string("making mounts private: ") + std::strerror(errno));
}

// In a child after privatemounts: a tmpfs of the given size on folder.
inline void mounttmpfs(const std::string& folder, const std::string& size) {
    ::mkdir(folder.c_str(), 0777);
    const std::string options = "size=" + size + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        skipchild("mount -t tmpfs -o " + options + ": " + std::strerror(errno));
}

// In a child: makes a mounted tmpfs read-only.
inline void remountreadonly(const std::string& folder) {
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        skipchild("remount read-only: " + std::string(std::strerror(errno)));
}

// n distinct addresses, each of the given length or longer.
inline std::vector<std::string> manyaddresses(int n, const std::string& domain = "example.org") {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "user%05d@", i);
        out.push_back(name + domain);
    }
    return out;
}

// A mailbox naming every address once, each on a line of its own.
inline std::string mailboxof(const std::vector<std::string>& addresses) {
    std::string bytes;
    for (const auto& a : addresses) bytes += "To: <" + a + ">\r\n";
    return bytes;
}

// What the output file holds after the given addresses were kept, with the
// header and the default separator.
inline std::string outputof(const std::vector<std::string>& kept, bool header = true) {
    std::string bytes = header ? "E-mail Address\r\n" : "";
    for (const auto& a : kept) bytes += a + "\r\n";
    return bytes;
}

// The run's messages for its file failures.
inline const std::string outputwritefailed = "... probably out of diskspace or read-only folder.";

inline std::string outputwritemessage(const std::string& path) {
    return "Error: Unable to write to output-file: " + path + outputwritefailed;
}
inline std::string tempwritemessage(const std::string& path) {
    return "Error: Unable to write to temp-file: " + path + outputwritefailed;
}
inline std::string outputcreatemessage(const std::string& path) {
    return "Error: Unable to write to output-file: " + path +
           "... please enter a valid path... see input data!";
}
inline std::string tempcreatemessage(const std::string& path) {
    return "Error: Unable to write to temporary-file: " + path +
           "... . Probably disk full or folder read-only.";
}
inline std::string readmessage(const std::string& path) { return "Error: Unable to read dbx-file: " + path; }

// The first n of all.
inline std::vector<std::string> firstof(const std::vector<std::string>& all, std::size_t n) {
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// Equal bytes, or where they part, with a little of both sides: a file of
// many kilobytes should not flood the log.
inline ::testing::AssertionResult samebytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure()
           << "the bytes part at offset " << at << " (actual " << actual.size() << " bytes, expected "
           << expected.size() << ")\n  actual:   ..." << ::testing::PrintToString(actual.substr(from, 80))
           << "\n  expected: ..." << ::testing::PrintToString(expected.substr(from, 80));
}

// The file's bytes, empty when it is missing.
inline std::string filebytes(const std::string& path) { return readbytes(path).value_or(std::string()); }

// A regular file whose read(2) fails although it reports a size: sysfs shows
// the loopback's speed as a 4096-byte file and refuses to give a value for it.
// Empty when this system has no such file.
inline std::string unreadablefile() {
    const std::string path = "/sys/class/net/lo/speed";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n < 0 ? path : std::string();
}

// A temporary folder on a tmpfs when /dev/shm is one: a hole read from tmpfs
// costs nothing, while a disk file system fills the page cache with zeros.
class HoleDir {
public:
    HoleDir() {
        struct statfs fs {};
        const bool shm =
            ::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0;
        std::string pattern =
            (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
            "/pellacot-big-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~HoleDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    HoleDir(const HoleDir&) = delete;
    HoleDir& operator=(const HoleDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A 3 GiB mailbox that is almost all hole: a few addresses near its end, one
// across the 2 GiB mark (where a 32-bit size or position would turn negative)
// and one that ends with the file's last byte.
class SparseMailbox {
public:
    static constexpr std::int64_t size = 3LL << 30;

    explicit SparseMailbox(const std::string& path) : path_(path) {
        const std::int64_t twogib = 1LL << 31;
        place(twogib - 3 * 4096 + 10, "before@two.gib");
        place(twogib - 8, "across@two.gib");
        place(twogib + 100, "after@two.gib");
        place(size - 4096 - 7, "across@last.block");
        place(size - static_cast<std::int64_t>(std::string("<last@three.gib>").size()), "last@three.gib");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok_ = fd >= 0 && ::ftruncate(fd, size) == 0;
        for (const auto& [at, token] : tokens_)
            ok_ = ok_ && ::pwrite(fd, token.data(), token.size(), at) == static_cast<ssize_t>(token.size());
        if (fd >= 0) ok_ = ::close(fd) == 0 && ok_;
    }
    ~SparseMailbox() { ::unlink(path_.c_str()); }
    SparseMailbox(const SparseMailbox&) = delete;
    SparseMailbox& operator=(const SparseMailbox&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    // In the order they stand in the file.
    const std::vector<std::string>& addresses() const { return addresses_; }

private:
    void place(std::int64_t at, const std::string& address) {
        tokens_.emplace_back(at, "<" + address + ">");
        addresses_.push_back(address);
    }

    std::string path_;
    std::vector<std::pair<std::int64_t, std::string>> tokens_;
    std::vector<std::string> addresses_;
    bool ok_ = false;
};

}  // namespace pellacot::testing
