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

// The keys made ready for the verifier.
struct PreparedKeys {
    // Keyring files the verifier reads, absolute paths: the private keyring
    // of every OpenPGP key found, and each keybox (pubring.kbx) as it is.
    std::vector<std::string> keyrings;
    // The same keys one at a time, in the order read: a private keyring per
    // key, or a keybox as it is. gpgv finds no key in a keyring file that
    // holds a packet it cannot parse, nor in any keyring after it; run on
    // each of these alone, nothing can hide another key.
    std::vector<std::string> separate;
    int keyFiles = 0;                // files that gave keys
    std::string folder;              // the keys folder used, empty for none
    std::vector<std::string> notes;  // files and keys skipped, in words a person reads
    // A named keyring that cannot be read (missing, not a regular file, too
    // large to read), in words: nothing may be judged good without it, though
    // a signature the other keys find BAD is BAD.
    std::string unusable;
};

// Reads the sources and writes every OpenPGP key among them that gpgv can
// read, dearmored, into `privateKeyring` (a new file in a folder only we can
// read), and each key into a file of its own beside it (`privateKeyring`.1,
// .2, ...). A folder that does not exist is simply
// empty; a file in it or a named keyring that holds no key gpgv can read is
// noted and skipped, and so is each such key of a keyring that holds others.
// The largest key file read is a few MiB. Nothing is usable when the private
// keyring cannot be made: `keyrings` is then empty.
PreparedKeys prepareKeys(const KeySources& sources, const std::string& privateKeyring);

}  // namespace signature
