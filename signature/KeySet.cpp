/*
 * Gathers the public keys for one check into keyring files that gpgv can read. prepareKeys creates
 * the private keyring, then passes each file of the keys folder and each named keyring to
 * addKeyFile. That reads the file, has keyContents sort out what it holds, and either appends the
 * binary packets to the private keyring or lists a keybox by its own path. Problems travel up as
 * words that follow the file's name, and an empty text means success.
 */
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

// What one key file gives: binary packets to add, a keybox to name as it is,
// or why it gives nothing (words that follow the file's name).
struct KeyFileContents {
    std::string packets;
    bool keybox = false;
    std::string problem;
};

KeyFileContents keyContents(std::string_view bytes) {
    KeyFileContents out;
    switch (classifyOpenPgp(bytes)) {
        case OpenPgpKind::Keybox: out.keybox = true; return out;
        case OpenPgpKind::SecretKey:
            out.problem = "is a secret key; only public keys are used (export the public one with gpg --export)";
            return out;
        case OpenPgpKind::Signature:
        case OpenPgpKind::ClearSigned:
        case OpenPgpKind::Message: out.problem = "is a signature or a signed message, not a public key"; return out;
        case OpenPgpKind::Other: out.problem = "is not an OpenPGP public key"; return out;
        case OpenPgpKind::PublicKey: break;
    }
    // classifyOpenPgp answers PublicKey for binary and armored keys alike; only the binary form
    // reads as packets, which tells them apart here.
    if (packetTags(bytes)) {
        out.packets = std::string(bytes);
        return out;
    }
    // gpgv reads binary keyrings only: the armor is taken off here.
    const Dearmored armor = dearmor(bytes);
    if (!armor.error.empty()) {
        out.problem = "is not a usable public key: " + armor.error;
        return out;
    }
    for (const ArmorBlock& block : armor.blocks) {
        // Other blocks are passed over, so a private key block after the public one is not copied.
        // Several public blocks are joined into one run of packets.
        if (block.label != "PUBLIC KEY BLOCK") continue;
        const auto tags = packetTags(block.bytes);
        if (!tags || tags->front() != 6) {
            out.problem = "is not a usable public key: its armored block holds no key";
            return out;
        }
        out.packets += block.bytes;
    }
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

// Adds the keys of one file; says why it gave none (empty when it gave some).
std::string addKeyFile(const std::string& path, KeyringWriter& writer, std::vector<std::string>& keyrings) {
    const SmallFile file = readSmallFile(path, kMaxKeyFile);
    if (file.error) return "cannot be read: " + errorWords(file.error);
    if (file.notRegular) return "is not a regular file";
    if (file.tooLarge) return "is too large for a key file";
    const KeyFileContents contents = keyContents(file.bytes);
    if (contents.keybox) {
        keyrings.push_back(absolute(path));
        return {};
    }
    // Packets are written only when there is no problem, so a file with one bad armored block adds
    // none of its keys.
    if (contents.problem.empty() && !writer.append(contents.packets))
        return "cannot be copied for this check: " + errorWords(writer.error());
    return contents.problem;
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
    // Listed first, and even when no key ends up in it.
    prepared.keyrings.push_back(privateKeyring);

    // An empty text in sources.folder is kept and turns the folder off; only a missing value
    // brings in the default.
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
            // stat follows links, so a link to a folder is skipped too, without a note.
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            const std::string problem = addKeyFile(path, writer, prepared.keyrings);
            if (problem.empty()) {
                ++prepared.keyFiles;
            } else {
                prepared.notes.push_back(name + " in the keys folder " + problem + "; skipped");
            }
        }
    }

    for (const std::string& named : sources.keyrings) {
        const std::string problem = addKeyFile(absolute(named), writer, prepared.keyrings);
        if (!problem.empty()) {
            // One unusable named keyring ends the preparation, while a bad file in the folder only
            // leaves a note. keyrings may already hold entries by now, so callers must look at
            // unusable first.
            prepared.unusable = "the keyring " + named + " " + problem;
            return prepared;
        }
        ++prepared.keyFiles;
    }
    return prepared;
}

}  // namespace signature
