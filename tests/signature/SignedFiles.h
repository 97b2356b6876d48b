#pragma once

// What the signature tests share: the keys, lists and signatures made once
// per build by make-signed-files.sh (CTest runs it first as a fixture; a test
// binary started by hand makes them itself, or remakes stale ones), and a scratch folder per test.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace signedfiles {

namespace fs = std::filesystem;

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The folder of made files, made on first use.
inline const fs::path& root() {
    static const fs::path made = [] {
        const fs::path dir = VELKO_SIGNED_FILES;
        // The script does nothing when the files are those of its own
        // version (its stamp), and remakes files an older version made.
        {
            std::string script = VELKO_MAKE_SIGNED_FILES, out = dir.string();
            char* argv[] = {script.data(), out.data(), nullptr};
            pid_t pid = 0;
            int status = 0;
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 ||
                ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                throw std::runtime_error("make-signed-files.sh failed");
        }
        return dir;
    }();
    return made;
}

inline fs::path file(const std::string& relative) { return root() / relative; }

// A key's fingerprint as make-signed-files.sh wrote it (upper-case hex).
inline std::string fingerprint(const std::string& who) {
    std::string text = readAll(file("keys/" + who + ".fpr"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A fresh folder under the temporary directory, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velko-sigtest-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // A test may take permissions away; give them back so all goes.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // Copies a made file in under `name`; returns its path.
    std::string copy(const std::string& relative, const std::string& name) const {
        const fs::path to = path_ / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(file(relative), to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path to = path_ / name;
        fs::create_directories(to.parent_path());
        writeAll(to, bytes);
        return to.string();
    }
    // A program named `name` in its own folder bin/, holding `script`.
    std::string program(const std::string& name, const std::string& script) const {
        const std::string path = write("bin/" + name, script);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        return (path_ / "bin").string();
    }

private:
    fs::path path_;
};

// `bytes` with the byte at `at` (counted from the end when negative) changed.
inline std::string flipped(std::string bytes, long at) {
    const std::size_t i = at < 0 ? bytes.size() - static_cast<std::size_t>(-at) : static_cast<std::size_t>(at);
    bytes.at(i) = static_cast<char>(bytes.at(i) ^ 0x01);
    return bytes;
}

}  // namespace signedfiles
