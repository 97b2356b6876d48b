#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A fresh folder under the temporary directory for a test's files, removed
// with everything in it. Paths are UTF-8 strings joined with "/", as the
// engine takes them on every system.
class Scratch {
public:
    Scratch() {
        static std::atomic<unsigned> serial{0};
        const auto base = std::filesystem::temp_directory_path();
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int tries = 0; tries < 100; ++tries) {
            const auto candidate =
                base / ("velko-scratch-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(serial++));
            if (std::filesystem::create_directory(candidate)) {
                root_ = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot make a scratch folder");
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The folder, and a path within it.
    std::string path() const { return utf8(root_); }
    std::string path(const std::string& relative) const { return path() + "/" + relative; }

    // Writes bytes at relative (folders made on the way); its path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const auto at = root_ / std::filesystem::u8path(relative);
        std::filesystem::create_directories(at.parent_path());
        std::ofstream out(at, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) throw std::runtime_error("cannot write " + relative);
        return path(relative);
    }
    std::string folder(const std::string& relative) const {
        std::filesystem::create_directories(root_ / std::filesystem::u8path(relative));
        return path(relative);
    }

private:
    static std::string utf8(const std::filesystem::path& p) {
        const std::u8string text = p.generic_u8string();
        return std::string(text.begin(), text.end());
    }

    std::filesystem::path root_;
};
