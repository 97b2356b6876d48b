#include "signature/KeySet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "signature/KeyPackets.h"
#include "signature/OpenPgpData.h"
#include "signature/SignatureFiles.h"

namespace signature {

namespace {

// A distribution's archive keyring is a few hundred KiB; a person's whole
// exported keyring a few MiB.
constexpr std::uint64_t kMaxKeyFile = 16u << 20;

std::string absolute(const std::string& path) {
    std::error_code ignored;
    // On failure this is an empty path, and the path comes back as given. lexically_normal works
    // on the text alone: it follows no links and the file need not exist.
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    return full.empty() ? path : full.lexically_normal().string();
}

// What one key file gives: keys to add (each its binary packets), a keybox
// to name as it is,
// or why it gives nothing or less than all it holds (words that follow the
// file's name).
struct KeyFileContents {
    std::vector<std::string> keys;
    bool keybox = false;
    std::string problem;
    bool someUsed = false;  // the problem is about some of its keys; the others are used
};

// Words for the keys of a file that gpgv cannot read, after the file's name.
std::string unreadableWords(const ReadableKeys& keys) {
    const std::string total = std::to_string(keys.total);
    const std::string which = "key " + std::to_string(keys.problemKey);
    const int readable = static_cast<int>(keys.keys.size());
    if (readable == 0) {
        if (keys.total == 1) return "is " + keys.problem;
        return "holds " + total + " keys, none that gpgv can read (" + which + " is " + keys.problem + ")";
    }
    const int skipped = keys.total - readable;
    if (skipped == 1)
        return "holds " + total + " keys, of which " + which + " is " + keys.problem +
               "; that key is skipped, the others are used";
    return "holds " + total + " keys, of which " + std::to_string(skipped) + " cannot be used (" + which + " is " +
           keys.problem + "); those are skipped, the others are used";
}

constexpr const char* kSecretKeyWords =
    "is a secret key; only public keys are used (export the public one with gpg --export)";

KeyFileContents keyContents(std::string_view bytes) {
    KeyFileContents out;
    const OpenPgpKind kind = classifyOpenPgp(bytes);
    const int firstTag = firstPacketTag(bytes);
    if (kind == OpenPgpKind::Keybox) {
        out.keybox = true;
        return out;
    }
    if (kind == OpenPgpKind::SecretKey || firstTag == 5) {
        out.problem = kSecretKeyWords;
        return out;
    }
    ReadableKeys keys;
    if (firstTag == 6) {
        // Binary keys, whole or not: a key cut short is named as one.
        addReadableKeys(bytes, keys);
    } else {
        switch (kind) {
            case OpenPgpKind::Signature:
            case OpenPgpKind::ClearSigned:
            case OpenPgpKind::Message: out.problem = "is a signature or a signed message, not a public key"; return out;
            case OpenPgpKind::Other: out.problem = "is not an OpenPGP public key"; return out;
            case OpenPgpKind::Keybox:
            case OpenPgpKind::SecretKey:
            case OpenPgpKind::PublicKey: break;
        }
        // gpgv reads binary keyrings only: the armor is taken off here.
        const Dearmored armor = dearmor(bytes);
        if (!armor.error.empty()) {
            out.problem = "is not a usable public key: " + armor.error;
            return out;
        }
        for (const ArmorBlock& block : armor.blocks) {
            if (block.label != "PUBLIC KEY BLOCK") continue;
            if (firstPacketTag(block.bytes) != 6) {
                out.problem = "is not a usable public key: its armored block holds no key";
                return out;
            }
            addReadableKeys(block.bytes, keys);
        }
    }
    if (!keys.problem.empty()) {
        out.problem = unreadableWords(keys);
        out.someUsed = !keys.keys.empty();
    }
    out.keys = std::move(keys.keys);
    return out;
}

std::string errorWords(int error) { return std::strerror(error); }

std::vector<std::string> sortedEntries(const std::string& folder, int& error) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Hidden files (a file manager's notes, an editor's locks) are not keys someone added.
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting keeps the notes and keyrings in the same order from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Owns the descriptor of the private keyring and closes it at the end of its life. Copies are
// forbidden because two owners would close it twice.
class KeyringWriter {
public:
    // O_EXCL makes the open fail when the path already exists, so an existing file is never
    // written over.
    explicit KeyringWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)), error_(fd_ < 0 ? errno : 0) {}
    ~KeyringWriter() {
        if (fd_ >= 0) ::close(fd_);
    }
    KeyringWriter(const KeyringWriter&) = delete;
    KeyringWriter& operator=(const KeyringWriter&) = delete;

    bool append(std::string_view bytes) {
        if (fd_ < 0) return false;
        error_ = writeAll(fd_, bytes);
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    // Must stay declared before error_: members are initialised in this order, and error_ depends
    // on the result of open.
    int fd_;
    int error_;
};

// What one file gave.
struct FileOutcome {
    bool gaveKeys = false;
    bool unreadable = false;  // not read at all: what it holds is unknown
    std::string problem;      // words after the file's name; empty when all went in
};

// Adds the keys of one file to the private keyring and each on its own to a
// new keyring beside it (a keybox is named as it is instead). Each key has a
// keyring of its own, not each file: gpgv finds no key at all in a file that
// holds one packet it cannot parse.
FileOutcome addKeyFile(const std::string& path, KeyringWriter& writer, const std::string& privateKeyring,
                       PreparedKeys& prepared) {
    FileOutcome out;
    const SmallFile file = readSmallFile(path, kMaxKeyFile);
    out.unreadable = !file.ok();
    if (file.error) out.problem = "cannot be read: " + errorWords(file.error);
    if (file.notRegular) out.problem = "is not a regular file";
    if (file.tooLarge) out.problem = "is too large for a key file";
    if (out.unreadable) return out;
    const KeyFileContents contents = keyContents(file.bytes);
    if (contents.keybox) {
        prepared.keyrings.push_back(absolute(path));
        prepared.separate.push_back(absolute(path));
        out.gaveKeys = true;
        return out;
    }
    out.problem = contents.problem;
    if (!contents.someUsed) out.problem += out.problem.empty() ? "" : "; skipped";
    for (const std::string& key : contents.keys) {
        const std::string separate = privateKeyring + "." + std::to_string(prepared.separate.size() + 1);
        int error = writeNewFile(separate, key);
        if (!error && !writer.append(key)) error = writer.error();
        if (error) {
            out.problem = "cannot be copied for this check: " + errorWords(error) + "; skipped";
            return out;
        }
        prepared.separate.push_back(separate);
        out.gaveKeys = true;
    }
    return out;
}

}  // namespace

std::string keyFolderFor(const char* xdgDataHome, const char* home) {
    // A relative or empty value is passed over: "data" with HOME "/home/u" gives
    // "/home/u/.local/share/velko-crc32/keys".
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/velko-crc32/keys";
    if (home && home[0] == '/') return std::string(home) + "/.local/share/velko-crc32/keys";
    return {};
}

std::string defaultKeyFolder() { return keyFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

PreparedKeys prepareKeys(const KeySources& sources, const std::string& privateKeyring) {
    PreparedKeys prepared;
    KeyringWriter writer(privateKeyring);
    if (writer.error()) {
        prepared.unusable = "the private keyring for this check cannot be made: " + errorWords(writer.error());
        return prepared;
    }
    prepared.keyrings.push_back(privateKeyring);
    auto add = [&](const std::string& path) {
        const FileOutcome outcome = addKeyFile(path, writer, privateKeyring, prepared);
        if (outcome.gaveKeys) ++prepared.keyFiles;
        return outcome;
    };

    prepared.folder = sources.folder ? *sources.folder : defaultKeyFolder();
    if (!prepared.folder.empty()) {
        int error = 0;
        const std::vector<std::string> names = sortedEntries(prepared.folder, error);
        // A folder not made yet simply holds no keys.
        if (error && error != ENOENT)
            prepared.notes.push_back("the keys folder " + prepared.folder + " cannot be read: " + errorWords(error));
        for (const std::string& name : names) {
            const std::string path = prepared.folder + "/" + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            const FileOutcome outcome = add(path);
            if (outcome.unreadable) {
                prepared.notes.push_back(name + " in the keys folder " + outcome.problem + "; skipped");
            } else if (!outcome.problem.empty()) {
                prepared.notes.push_back(name + " in the keys folder " + outcome.problem);
            }
        }
    }

    for (const std::string& named : sources.keyrings) {
        const FileOutcome outcome = add(absolute(named));
        if (outcome.problem.empty()) continue;
        const std::string words = "the keyring " + named + " " + outcome.problem;
        // One that cannot be read at all may hold what decides (a revocation):
        // the first is the verdict's reason, any other a note.
        if (!outcome.unreadable) {
            prepared.notes.push_back(words);
        } else if (prepared.unusable.empty()) {
            prepared.unusable = words;
        } else {
            prepared.notes.push_back(words + "; skipped");
        }
    }
    return prepared;
}

}  // namespace signature
