#pragma once
// A fresh folder per test, removed with everything in it afterwards, and the
// few file operations the tests need to set up and inspect real files.

#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pellacot::testing {

// Writes the bytes exactly; fails the test when that is impossible.
inline void writebytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

// The whole file, or nothing when it does not exist.
inline std::optional<std::string> readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

class TempFolder {
public:
    TempFolder() {
        static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
        const std::string base = platform::temporaryfolder() + "/pellacot-";
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            unsigned char noise[6] = {};
            if (!platform::randombytes(noise, sizeof noise)) break;
            std::string name = base;
            for (const unsigned char c : noise) name += alphabet[c % alphabet.size()];
            if (platform::makefolder(name, 0700))
                path_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (path_.empty()) ADD_FAILURE() << "cannot make a folder in " << platform::temporaryfolder();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    // The folder + "/" + name.
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string operator/(std::string_view name) const { return file(name); }
    // Writes a file in the folder and gives its path.
    std::string write(std::string_view name, std::string_view bytes) const {
        const std::string p = file(name);
        writebytes(p, bytes);
        return p;
    }

private:
    std::string path_;
};

// The names in a folder: what a test left there, or what a run did.
inline std::set<std::string> namesin(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
inline std::set<std::string> namesin(const TempFolder& dir) { return namesin(dir.path()); }

}  // namespace pellacot::testing
