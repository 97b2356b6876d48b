#pragma once

#include <optional>
#include <string>
#include <vector>

// The keys a signature is checked against: only the ones the person chose.
// Those are the files of a keys folder (one armored or binary public key per
// file) and keyrings named one by one; the system's keyrings count only when
// named. Nothing is ever fetched from a network.
namespace signature {

// Where the person adds keys: $XDG_DATA_HOME/velko-crc32/keys, or
// ~/.local/share/velko-crc32/keys when XDG_DATA_HOME is unset or not an
// absolute path (as the XDG base-directory rules say). Empty when neither
// variable gives a place.
std::string keyFolderFor(const char* xdgDataHome, const char* home);
// The same from this process's environment.
std::string defaultKeyFolder();

struct KeySources {
    // The keys folder; nothing means defaultKeyFolder(), an empty text none.
    std::optional<std::string> folder;
    std::vector<std::string> keyrings;  // named ones, in the order given
};

// The keys made ready for one run of the verifier.
struct PreparedKeys {
    // Keyring files the verifier reads, absolute paths: the private keyring
    // of every OpenPGP key found, and each keybox (pubring.kbx) as it is.
    std::vector<std::string> keyrings;
    int keyFiles = 0;                // files that gave keys
    std::string folder;              // the keys folder used, empty for none
    std::vector<std::string> notes;  // files skipped, in words a person reads
    // A named keyring that cannot be used (missing, unreadable, not a
    // keyring), in words: nothing may be judged good without it.
    std::string unusable;
};

// Reads the sources and writes every OpenPGP key among them, dearmored,
// into `privateKeyring` (a new file in a folder only we can read). A folder
// that does not exist is simply empty; a file in it that is no public key is
// noted and skipped. The largest key file read is a few MiB.
PreparedKeys prepareKeys(const KeySources& sources, const std::string& privateKeyring);

}  // namespace signature
