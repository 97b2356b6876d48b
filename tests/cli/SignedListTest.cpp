// velko-crc32sum -c with signed lists: the one line about the signature
// before the list's lines, and the exit status, for every case; the keys,
// lists and signatures come from make-signed-files.sh (a test-only gpg).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "tests/signature/CraftedKeys.h"
#include "tests/signature/SignedFiles.h"

namespace {

namespace fs = std::filesystem;
using signedfiles::file;
using signedfiles::fingerprint;
using signedfiles::flipped;
using signedfiles::readAll;
using signedfiles::ScratchFolder;

// What one finished run left behind. exitCode stays -1 when the program could not be started, and
// is also -1 when a signal ended it, so neither can pass for a real exit status.
struct ToolRun {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Runs `program` (found on this process's PATH unless it holds a "/") in `cwd` with exactly the environment `env`; with
// `merged`, standard error goes where standard output goes, in the order
// written.
ToolRun runProgram(const std::string& program, const std::string& cwd, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& input = "", bool merged = false) {
    // The three streams are files in a scratch folder of this call, not pipes. The parent can
    // therefore wait for the child first and read afterwards; with pipes, a child that filled one
    // would block while the parent waited for it to end.
    ScratchFolder io;
    const std::string in = io.write("in", input), out = (io / "out").string(), err = (io / "err").string();
    // posix_spawn wants arrays of char* closed by a null pointer. The pointers go into the strings
    // of argv, so argv must be complete before the first is taken and must live until the spawn: a
    // later push_back could move the strings.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // A copy, because env is const and data() of a const string gives no char*.
    std::vector<std::string> envCopy = env;
    for (std::string& e : envCopy) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added, before it starts the
    // program.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (merged) {
        // Descriptor 2 becomes a duplicate of 1, which has to be open by then. Both share one file
        // position, so the texts land in the order written; opening the file twice would give two
        // positions and let one stream overwrite the other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Comes after the opens, so their paths are resolved from the test's own folder and not from
    // cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    ToolRun r;
    // The search for the program uses this process's PATH, while the child gets the PATH in env. A
    // case can thus hide gpgv from the tool and the run still starts.
    const int rc = ::posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno. No child
    // exists in this case, and there is nothing to wait for.
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
        return r;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readAll(out);
    // A merged run has no "err" file, as its standard error is already part of out.
    if (!merged) r.err = readAll(err);
    return r;
}

ToolRun runTool(const std::string& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::string& input = "", bool merged = false) {
    return runProgram(VELKO_CRC32SUM, cwd, args, env, input, merged);
}

// A fingerprint as the words show it: in groups of four.
std::string grouped(const std::string& hex) {
    // "ABCDEFGH12" becomes "ABCD EFGH 12": a blank goes before each group but the first, and
    // append stops at the end of the text, so a short last group is no problem.
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        if (i) out += ' ';
        out.append(hex, i, 4);
    }
    return out;
}

// The two files in the order in which the list names them. The texts below are the whole expected
// output, so they follow that order as well.
const std::string kIso = "debian-12.11.0-amd64-netinst.iso";
const std::string kEduIso = "debian-edu-12.11.0-amd64-netinst.iso";
const std::string kAllOk = kIso + ": OK\n" + kEduIso + ": OK\n";
const std::string kNotChecked = ": FAILED (not checked: the list's signature is BAD)\n";
const std::string kAllDistrusted = kIso + kNotChecked + kEduIso + kNotChecked;
// The 2 counts the listed files of the Debian list. A test with another list, such as the Fedora
// one with a single file, has to spell out its own warning.
const std::string kDistrustedWarning =
    "velko-crc32sum: WARNING: 2 listed files were not checked: the list's signature is BAD\n";
// With --require-signature, any signature but a good one.
const std::string kNotGood = ": FAILED (not checked: the list has no good signature)\n";
const std::string kAllNotGood = kIso + kNotGood + kEduIso + kNotGood;
const std::string kNotGoodWarning =
    "velko-crc32sum: WARNING: 2 listed files were not checked: the list has no good signature\n";

// The fingerprint is asked for when the text is built, so newly generated keys need no change
// here; the user ID, in contrast, has to match the key's word for word.
std::string signedBy(const std::string& who, const std::string& uid) {
    return uid + " (" + grouped(fingerprint(who)) + ")";
}
// `list` is the name as the tool prints it, quotes included: a list on standard input is passed as
// "'standard input'".
std::string goodBySigner(const std::string& list = "SHA256SUMS") {
    return "velko-crc32sum: " + list + ": the list is signed by " +
           signedBy("signer", "Velko Test Signer <signer@test.invalid>") + "\n";
}
std::string badLine(const std::string& signatureName) {
    return "velko-crc32sum: SHA256SUMS: BAD signature: " + signatureName +
           " does not match the list; do not trust the list or the files it names\n";
}
std::string cannotBeChecked(const std::string& why) {
    return "velko-crc32sum: SHA256SUMS: the signature cannot be checked: " + why + "\n";
}

// A download folder: Debian's SHA256SUMS and the two files it names, with
// HOME and XDG_DATA_HOME of its own and the test signer's key added.
// The case table sets it up through its members.
class SignedList : public ::testing::Test {
public:
    // Runs before each test and leaves a folder in which the list and both files match, the
    // signer's key is trusted, and no signature lies beside the list. Tests add or spoil only what
    // they are about.
    void SetUp() override {
        // The tool is started in this folder, so the arguments and the expected messages can use
        // bare file names.
        dl = (dir / "dl").string();
        for (const std::string& name : {std::string("SHA256SUMS"), kIso, kEduIso})
            dir.copy("debian/" + name, "dl/" + name);
        fs::create_directories(dir / "xdg/velko-crc32/keys");
        addKey("signer.asc");
        // This is the complete environment of the tool, not an addition to the developer's, so no
        // personal key or setting gets in. HOME is the scratch folder itself, which is why the
        // messages show the keys folder as ~/xdg/velko-crc32/keys. LC_ALL=C keeps the texts and
        // quotes to the plain ones expected here, and PATH is where gpgv is looked for.
        env = {"HOME=" + dir.path().string(), "XDG_DATA_HOME=" + (dir / "xdg").string(), "PATH=/usr/bin:/bin",
               "LC_ALL=C"};
    }
    void addKey(const std::string& key) { dir.copy("keys/" + key, "xdg/velko-crc32/keys/" + key); }
    // The folder is made again at once, so the tool meets an empty keys folder and not a missing
    // one.
    void removeKeys() {
        fs::remove_all(dir / "xdg/velko-crc32/keys");
        fs::create_directories(dir / "xdg/velko-crc32/keys");
    }
    // Puts `bytes` beside the list, or anywhere in the scratch folder.
    std::string put(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    // An empty value takes the variable out altogether instead of setting it to nothing. The old
    // entry goes first, since two entries of one name would leave it open which counts; the "=" in
    // the comparison keeps PATH from matching a longer name that begins the same way.
    void setEnv(const std::string& name, const std::string& value) {
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    // Reads env at the time of the call, so setEnv has an effect only on the runs that come after
    // it.
    ToolRun check(const std::vector<std::string>& args, const std::string& input = "") {
        return runTool(dl, args, env, input);
    }

    ScratchFolder dir;
    std::string dl;
    std::vector<std::string> env;
};

// One row of the table: setUp changes the prepared folder, then the tool runs with args, and all
// it prints is compared. err is a function because its text needs fingerprints, which are then
// looked up while the test runs and not while the table is built, before main.
struct Case {
    // Also becomes the test's name, with other characters than letters and digits turned into "_",
    // so two rows must not differ in punctuation alone.
    const char* what;
    std::function<void(SignedList&)> setUp;
    std::vector<std::string> args;  // "$dir/" at the start of one is the scratch folder
    int exitCode;
    std::function<std::string()> err;  // the whole of standard error
    std::string out;                   // the whole of standard output
};

// Signatures of the same Debian list by the test signer, one binary and one armored. Put beside an
// unchanged list either is good; beside changedList() either is BAD.
std::string binarySig() { return readAll(file("lists/binary.sig")); }
std::string armoredSig() { return readAll(file("debian/SHA256SUMS.sign")); }
// The list with one byte of the second file's checksum changed: the first
// file's own line still matches it.
// One digit of the second line's checksum changed to another digit, so the
// line stays well formed whatever checksum the generated file has (flipping
// a bit would turn an 'a' or an 'f' into a character that is no digit).
std::string changedList() {
    std::string list = readAll(file("debian/SHA256SUMS"));
    // The second line starts one past the first line break, so + 5 is the fifth digit of its
    // checksum. at() throws if the list is shorter than that.
    char& digit = list.at(list.find('\n') + 5);
    digit = digit == '0' ? '1' : '0';
    return list;
}

// The rule behind the rows: a good signature lets the files be checked, and a BAD one stops that
// with exit status 1 whatever the options. Anything in between (no signature, a key not added, an
// expired or revoked one, a signature that cannot be checked) is reported but lets the check go
// on, unless --require-signature is given; then it too stops everything with 1. The out texts are
// copied while the table is built, so the constants they use must stay defined above it.
const Case kCases[] = {
    {"good, Debian's armored .sign beside the list",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sign", armoredSig()); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, Ubuntu's .gpg",
     [](SignedList& t) { t.put("dl/SHA256SUMS.gpg", armoredSig()); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, a binary .sig",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", binarySig()); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, an .asc",
     [](SignedList& t) { t.put("dl/SHA256SUMS.asc", armoredSig()); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, --require-signature",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sign", armoredSig()); },
     {"-c", "--require-signature", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, a list whose name has blanks and a leading dash",
     [](SignedList& t) {
         // The "--" in the arguments keeps this name from being read as an option. The signature
         // is found by adding .sig to the whole name, and the message puts quotes around it
         // because of its blanks.
         t.put("dl/-- my SUMS", readAll(file("debian/SHA256SUMS")));
         t.put("dl/-- my SUMS.sig", binarySig());
     },
     {"-c", "--", "-- my SUMS"},
     0,
     [] { return goodBySigner("'-- my SUMS'"); },
     kAllOk},
    {"good, --signature= names one elsewhere",
     [](SignedList& t) { t.put("sigs/list.signature", binarySig()); },
     {"-c", "--signature=$dir/sigs/list.signature", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, --keyring repeated (the keys folder empty)",
     [](SignedList& t) {
         // With the signer's key gone from the keys folder, the good result can come only from
         // --keyring. The keyring without the right key is named first, so the second one has to
         // be read as well.
         t.removeKeys();
         t.put("dl/SHA256SUMS.sig", binarySig());
     },
     {"-c", "--keyring=$dir/keyrings/other.gpg", "--keyring", "$dir/keyrings/signer.asc", "SHA256SUMS"},
     0,
     [] { return goodBySigner(); },
     kAllOk},
    {"good, and a file in the keys folder that is no key",
     [](SignedList& t) {
         // The stray file is mentioned before the line about the signature, and does not stop the
         // other key from being used.
         t.put("xdg/velko-crc32/keys/README", "Keys go here.\n");
         t.put("dl/SHA256SUMS.sig", binarySig());
     },
     {"-c", "SHA256SUMS"},
     0,
     [] {
         return "velko-crc32sum: README in the keys folder is not an OpenPGP public key; skipped\n" + goodBySigner();
     },
     kAllOk},
    {"BAD, one byte of the list changed",
     [](SignedList& t) {
         // The signature is the one made for the unchanged list. The first file would still match
         // its own line, yet it is reported as not checked: a bad signature discredits the whole
         // list, not just the changed line.
         t.put("dl/SHA256SUMS", changedList());
         t.put("dl/SHA256SUMS.sign", armoredSig());
     },
     {"-c", "SHA256SUMS"},
     1,
     [] { return badLine("SHA256SUMS.sign") + kDistrustedWarning; },
     kAllDistrusted},
    {"BAD, one byte of the signature changed",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", flipped(binarySig(), -1)); },
     {"-c", "SHA256SUMS"},
     1,
     [] { return badLine("SHA256SUMS.sig") + kDistrustedWarning; },
     kAllDistrusted},
    {"BAD, the signature of another list",
     [](SignedList& t) { t.put("dl/SHA256SUMS.gpg", readAll(file("ubuntu/SHA256SUMS.gpg"))); },
     {"-c", "SHA256SUMS"},
     1,
     [] { return badLine("SHA256SUMS.gpg") + kDistrustedWarning; },
     kAllDistrusted},
    // A key file gpgv cannot read, sorted before the signer's, hides no key:
    // the changed list is BAD, and the file is named.
    {"BAD, a v6 key in the keys folder before the signer's",
     [](SignedList& t) {
         t.put("xdg/velko-crc32/keys/aaa-v6.asc", crafted::armored(crafted::v6Key() + crafted::userId()));
         t.put("dl/SHA256SUMS", changedList());
         t.put("dl/SHA256SUMS.sign", armoredSig());
     },
     {"-c", "SHA256SUMS"},
     1,
     [] {
         return "velko-crc32sum: aaa-v6.asc in the keys folder is a version 6 key, which gpgv cannot read (it reads "
                "version 4 keys); skipped\n" +
                badLine("SHA256SUMS.sign") + kDistrustedWarning;
     },
     kAllDistrusted},
    {"BAD, --quiet still says FAILED",
     [](SignedList& t) {
         // --quiet leaves out the lines that say OK. Nothing here does, so the output is the same
         // as without it.
         t.put("dl/SHA256SUMS", changedList());
         t.put("dl/SHA256SUMS.sign", armoredSig());
     },
     {"-c", "--quiet", "SHA256SUMS"},
     1,
     [] { return badLine("SHA256SUMS.sign") + kDistrustedWarning; },
     kAllDistrusted},
    {"BAD, --status prints only the signature's line",
     [](SignedList& t) {
         // Neither the FAILED lines nor the closing WARNING is expected; the signature's own line
         // still is, on standard error.
         t.put("dl/SHA256SUMS", changedList());
         t.put("dl/SHA256SUMS.sign", armoredSig());
     },
     {"-c", "--status", "SHA256SUMS"},
     1,
     [] { return badLine("SHA256SUMS.sign"); },
     ""},
    {"no signature", [](SignedList&) {}, {"-c", "SHA256SUMS"}, 0, [] { return std::string(); }, kAllOk},
    {"no signature, --require-signature",
     [](SignedList&) {},
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] { return "velko-crc32sum: SHA256SUMS: the list has no signature\n" + kNotGoodWarning; },
     kAllNotGood},
    {"no signature, --keyring",
     [](SignedList&) {},
     {"-c", "--keyring=$dir/keyrings/signer.asc", "SHA256SUMS"},
     0,
     [] { return std::string("velko-crc32sum: SHA256SUMS: the list has no signature\n"); },
     kAllOk},
    {"a key not added",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", readAll(file("lists/other.sig"))); },
     {"-c", "SHA256SUMS"},
     0,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list is signed by a key you have not added (" +
                grouped(fingerprint("other")) + "); to trust it, add the key's file to ~/xdg/velko-crc32/keys\n";
     },
     kAllOk},
    {"a key not added, the default keys folder",
     [](SignedList& t) {
         // Without XDG_DATA_HOME the tool looks in ~/.local/share. The signer's key is still in
         // the scratch xdg folder, which is no longer looked at, so even a signature by that key
         // counts as made by a key not added.
         t.setEnv("XDG_DATA_HOME", "");
         t.put("dl/SHA256SUMS.sig", binarySig());
     },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list is signed by a key you have not added (" +
                grouped(fingerprint("signer")) +
                "); to trust it, add the key's file to ~/.local/share/velko-crc32/keys\n" + kNotGoodWarning;
     },
     kAllNotGood},
    {"an expired key",
     [](SignedList& t) {
         // The expired key has to be added, or the tool would report a key not added and never
         // come to its expiry.
         t.addKey("expired.gpg");
         t.put("dl/SHA256SUMS.sig", readAll(file("lists/expired-key.sig")));
     },
     {"-c", "SHA256SUMS"},
     0,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list's signature was made by " +
                signedBy("expired", "Expired Test Signer <expired@test.invalid>") +
                ", whose key has expired; do not rely on it\n";
     },
     kAllOk},
    {"an expired signature, --require-signature",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", readAll(file("lists/expired-sig.sig"))); },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] {
         // Here the signature has expired and not the key: it is by the ordinary signer, whose key
         // SetUp has added, and the message says so in other words than for an expired key.
         return "velko-crc32sum: SHA256SUMS: the list's signature by " +
                signedBy("signer", "Velko Test Signer <signer@test.invalid>") + " has expired; do not rely on it\n" +
                kNotGoodWarning;
     },
     kAllNotGood},
    {"a revoked key",
     [](SignedList& t) {
         // The revoked key is added for the same reason as the expired one: an unknown key would
         // hide the revocation behind another message.
         t.addKey("revoked.gpg");
         t.put("dl/SHA256SUMS.sig", readAll(file("lists/revoked.sig")));
     },
     {"-c", "SHA256SUMS"},
     0,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list is signed by " +
                signedBy("revoked", "Revoked Test Signer <revoked@test.invalid>") +
                ", whose key its owner has revoked; do not trust it\n";
     },
     kAllOk},
    {"a revoked key, --require-signature",
     [](SignedList& t) {
         t.addKey("revoked.gpg");
         t.put("dl/SHA256SUMS.sig", readAll(file("lists/revoked.sig")));
     },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list is signed by " +
                signedBy("revoked", "Revoked Test Signer <revoked@test.invalid>") +
                ", whose key its owner has revoked; do not trust it\n" + kNotGoodWarning;
     },
     kAllNotGood},
    {"garbage for a signature",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", "hello, no signature here\n"); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return cannotBeChecked("SHA256SUMS.sig is not an OpenPGP signature"); },
     kAllOk},
    {"a key for a signature",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", readAll(file("keys/signer.gpg"))); },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] { return cannotBeChecked("SHA256SUMS.sig is a key, not a signature") + kNotGoodWarning; },
     kAllNotGood},
    {"a huge signature",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", std::string((1 << 20) + 1, 'x')); },
     {"-c", "SHA256SUMS"},
     0,
     [] { return cannotBeChecked("SHA256SUMS.sig is 1.0 MB, far more than any signature"); },
     kAllOk},
    {"no verifier installed",
     [](SignedList& t) {
         // Points to a folder that the test body creates empty, so there is no gpgv to be found.
         t.setEnv("PATH", (t.dir / "empty-bin").string());
         t.put("dl/SHA256SUMS.sig", binarySig());
     },
     {"-c", "SHA256SUMS"},
     0,
     [] { return cannotBeChecked("gpgv is not installed (Debian package gpgv)"); },
     kAllOk},
    {"no verifier installed, --require-signature",
     [](SignedList& t) {
         t.setEnv("PATH", (t.dir / "empty-bin").string());
         t.put("dl/SHA256SUMS.sig", binarySig());
     },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] { return cannotBeChecked("gpgv is not installed (Debian package gpgv)") + kNotGoodWarning; },
     kAllNotGood},
    {"--signature= a file that is not there",
     [](SignedList&) {},
     {"-c", "--signature=nothing.sig", "SHA256SUMS"},
     0,
     [] { return cannotBeChecked("nothing.sig cannot be read: No such file or directory"); },
     kAllOk},
    // With --require-signature, every kind of signature that is not good:
    // no listed file is read (a missing one is not even noticed), each says
    // why, and --quiet or --status change only what is printed.
    {"a key not added, --require-signature, a listed file missing",
     [](SignedList& t) {
         t.put("dl/SHA256SUMS.sig", readAll(file("lists/other.sig")));
         fs::remove(t.dir / "dl" / kEduIso);
     },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list is signed by a key you have not added (" +
                grouped(fingerprint("other")) + "); to trust it, add the key's file to ~/xdg/velko-crc32/keys\n" +
                kNotGoodWarning;
     },
     kAllNotGood},
    {"an expired key, --require-signature",
     [](SignedList& t) {
         t.addKey("expired.gpg");
         t.put("dl/SHA256SUMS.sig", readAll(file("lists/expired-key.sig")));
     },
     {"-c", "--require-signature", "SHA256SUMS"},
     1,
     [] {
         return "velko-crc32sum: SHA256SUMS: the list's signature was made by " +
                signedBy("expired", "Expired Test Signer <expired@test.invalid>") +
                ", whose key has expired; do not rely on it\n" + kNotGoodWarning;
     },
     kAllNotGood},
    {"garbage for a signature, --require-signature, --quiet still says FAILED",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", "hello, no signature here\n"); },
     {"-c", "--require-signature", "--quiet", "SHA256SUMS"},
     1,
     [] { return cannotBeChecked("SHA256SUMS.sig is not an OpenPGP signature") + kNotGoodWarning; },
     kAllNotGood},
    {"a keyring that cannot be read, --require-signature, --status, a listed file missing",
     [](SignedList& t) {
         // The signature itself is good and the signer's key is in the keys folder, but a keyring
         // named on the command line that cannot be read is enough to leave it unchecked.
         t.put("dl/SHA256SUMS.sig", binarySig());
         fs::remove(t.dir / "dl" / kIso);
     },
     {"-c", "--require-signature", "--status", "--keyring=$dir/missing.gpg", "SHA256SUMS"},
     1,
     [] {
         // "$dir" is filled in by the test body through withDir, in the expected text just as in
         // the arguments, because the folder's path is known only at run time.
         return std::string(
             "velko-crc32sum: SHA256SUMS: the signature cannot be checked: the keyring $dir/"
             "missing.gpg cannot be read: No such file or directory\n");
     },
     ""},
    {"no signature, --require-signature, an improperly formatted line not counted",
     [](SignedList& t) { t.put("dl/SHA256SUMS", readAll(file("debian/SHA256SUMS")) + "junk\n"); },
     {"-c", "--require-signature", "--strict", "-w", "SHA256SUMS"},
     1,
     [] { return "velko-crc32sum: SHA256SUMS: the list has no signature\n" + kNotGoodWarning; },
     kAllNotGood},
    {"--keyring that cannot be read",
     [](SignedList& t) { t.put("dl/SHA256SUMS.sig", binarySig()); },
     {"-c", "--keyring=$dir/missing.gpg", "SHA256SUMS"},
     0,
     [] {
         return std::string(
             "velko-crc32sum: SHA256SUMS: the signature cannot be checked: the keyring $dir/"
             "missing.gpg cannot be read: No such file or directory\n");
     },
     kAllOk},
};

// Replaces each "$dir", starting again from the front after every replacement. The loop ends
// because the text put in holds no "$dir" of its own, and `dir` has to keep to that.
std::string withDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("$dir")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
}

// Takes the fixture from SignedList and only the parameter from WithParamInterface. TestWithParam
// would bring in a second ::testing::Test, and SignedList has to stay usable by the plain TEST_F
// tests.
class SignedListCases : public SignedList, public ::testing::WithParamInterface<Case> {};

TEST_P(SignedListCases, TheSignaturesLineAndTheExitStatus) {
    const Case& c = GetParam();
    // These copies lie outside the keys folder, so they are reached only by rows that name them
    // with --keyring.
    dir.copy("keys/other.gpg", "keyrings/other.gpg");
    dir.copy("keys/signer.asc", "keyrings/signer.asc");
    fs::create_directories(dir / "empty-bin");
    // Comes after SetUp and the copies above, so a row can take away or replace anything prepared
    // so far.
    c.setUp(*this);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(withDir(a, dir.path().string()));
    const ToolRun r = check(args);
    // The whole text is compared, so a superfluous warning fails a row just as a missing line
    // does.
    EXPECT_EQ(r.err, withDir(c.err(), dir.path().string()));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exitCode, c.exitCode);
}

// GoogleTest allows only letters, digits and "_" in these names: "BAD, one byte" becomes
// "BAD__one_byte". The cast is needed because isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Every, SignedListCases, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// The signature's line comes before the list's lines, and after a BAD
// signature no line says OK, also when a good list came first.
TEST_F(SignedList, TheLineComesFirstAndNothingIsOkAfterABadSignature) {
    put("dl/SHA256SUMS.sign", armoredSig());
    put("dl/changed", changedList());
    // A signature of the unchanged list beside the changed one, which makes it BAD.
    put("dl/changed.sig", binarySig());
    // Merged, because the test is about order: with two separate streams it could not be seen
    // whether the signature's line came before the lines of the list.
    const ToolRun r = runTool(dl, {"-c", "SHA256SUMS", "changed"}, env, "", true);
    EXPECT_EQ(r.out, goodBySigner() + kAllOk +
                         "velko-crc32sum: changed: BAD signature: changed.sig does not match the list; do not trust "
                         "the list or the files it names\n" +
                         kAllDistrusted + kDistrustedWarning);
    EXPECT_EQ(r.exitCode, 1);
}

// Without any signature option and with no signature beside it, a list is
// checked exactly as sha256sum checks it, and the verifier is never started.
TEST_F(SignedList, WithoutASignatureNothingChanges) {
    const std::string mark = (dir / "gpgv-ran").string();
    setEnv("PATH", dir.program("gpgv", "#!/bin/sh\ntouch '" + mark + "'\n") + ":/usr/bin:/bin");
    // Gives sha256sum something of each kind to say: one file that matches, one that does not, and
    // a line that is no checksum. The comparison therefore covers the warnings and a failing exit
    // status too.
    put("dl/SHA256SUMS", changedList() + "junk\n");
    const ToolRun ours = check({"-c", "SHA256SUMS"});
    const ToolRun coreutils = runProgram("sha256sum", dl, {"-c", "SHA256SUMS"}, env);
    EXPECT_EQ(ours.out, coreutils.out);
    std::string theirErr = coreutils.err;
    // The 11 is the length of "sha256sum: ". The new prefix does not contain the old one, so the
    // search runs out and the loop ends.
    for (std::size_t at; (at = theirErr.find("sha256sum: ")) != std::string::npos;)
        theirErr.replace(at, 11, "velko-crc32sum: ");
    EXPECT_EQ(ours.err, theirErr);
    EXPECT_EQ(ours.exitCode, coreutils.exitCode);
    EXPECT_FALSE(fs::exists(mark));
}

// A clear-signed list (as Fedora publishes it) carries its signature: only
// its signed part is read when the signature is good, so lines put around
// the block never count.
TEST_F(SignedList, AClearSignedListIsReadFromItsSignedPart) {
    const std::string name = "Fedora-Workstation-40-1.14-x86_64-CHECKSUM";
    const std::string iso = "Fedora-Workstation-Live-x86_64-40-1.14.iso";
    dir.copy("fedora/" + iso, "dl/" + iso);
    const std::string clear = readAll(file("fedora/" + name));
    // A well-formed line for the real file with a wrong checksum. If the tool read it, the file
    // would be reported as FAILED, which the expected output rules out.
    const std::string evil = "SHA256 (" + iso + ") = " + std::string(64, '0') + "\n";
    // One such line before the block and one after it, hence the 2 lines in the note.
    put("dl/" + name, evil + clear + evil);
    ToolRun r = check({"-c", "--require-signature", name});
    const std::string outsideNote = "velko-crc32sum: " + name + ": 2 lines outside the signed text were not read\n";
    EXPECT_EQ(r.err, goodBySigner(name) + outsideNote);
    EXPECT_EQ(r.out, iso + ": OK\n");
    EXPECT_EQ(r.exitCode, 0);

    // A digit changed inside the block: BAD, nothing checked.
    std::string changed = clear;
    // ") = " is 4 characters long, so this is the first digit of the checksum. Changing it to
    // another digit keeps the line well formed, and only the signature can tell the difference.
    const std::size_t digits = changed.find(") = ") + 4;
    changed[digits] = changed[digits] == '0' ? '1' : '0';
    put("dl/" + name, changed);
    r = check({"-c", name});
    EXPECT_EQ(r.err, "velko-crc32sum: " + name + ": BAD signature: " + name +
                         " does not match the list; do not trust the list or the files it names\n"
                         "velko-crc32sum: WARNING: 1 listed file was not checked: the list's signature is BAD\n");
    EXPECT_EQ(r.out, iso + kNotChecked);
    EXPECT_EQ(r.exitCode, 1);

    // The signer's key not added: said, and still only the signed part is
    // read: the lines put around the block are noted, never checked, and
    // the armor is no improperly formatted line.
    removeKeys();
    put("dl/" + name, evil + clear + evil);
    r = check({"-c", name});
    // Compares just the beginning of the message, up to the fingerprint: rfind with position 0 can
    // match only at the very start. The advice on adding the key is covered by the table.
    EXPECT_EQ(r.err.rfind("velko-crc32sum: " + name + ": the list is signed by a key you have not added (" +
                              grouped(fingerprint("signer")) + ")",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.err.find("improperly formatted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(outsideNote), std::string::npos) << r.err;
    EXPECT_EQ(r.out, iso + ": OK\n");
    EXPECT_EQ(r.exitCode, 0);
}

// Ctrl-C, a hang-up or termination while gpgv checks the list: the tool
// ends as that signal ends it, and leaves neither its temporary folder nor
// the verifier behind (gpgv runs in a process group of its own, which no
// terminal's signal reaches).
TEST_F(SignedList, AnInterruptedCheckLeavesNothingBehind) {
    put("dl/SHA256SUMS.sig", binarySig());
    // The shell writes its own process ID here and then turns into sleep through exec, which keeps
    // the ID. The number in the file is thus that of the process the tool has to end.
    const std::string pidFile = (dir / "gpgv.pid").string();
    // A verifier that never answers: it says who it is and waits.
    setEnv("PATH", dir.program("gpgv", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 60\n") + ":/usr/bin:/bin");
    // A temporary folder for the tool alone, so that anything left in it afterwards must come from
    // the tool.
    fs::create_directories(dir / "tmp");
    setEnv("TMPDIR", (dir / "tmp").string());
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Otherwise the next round would read the process ID of the round before and send its
        // signal before gpgv runs.
        fs::remove(pidFile);
        // Spawned by hand because runProgram returns only after the program has ended, and here
        // the signal has to arrive while it runs.
        std::vector<std::string> argv{VELKO_CRC32SUM, "-c", "SHA256SUMS"};
        std::vector<char*> cargv, cenv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        for (std::string& e : envCopy) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, dl.c_str());
        // The signals at their default action, as a shell in a terminal starts a program.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Without this flag the set of signals above is ignored. A signal that the test process
        // ignores, as under nohup, would then be ignored by the tool too, as that setting survives
        // the start of a program.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // Once gpgv runs, the signal.
        pid_t gpgv = 0;
        for (int tries = 0; tries < 2000 && gpgv == 0; ++tries) {
            if (fs::exists(pidFile)) std::istringstream(readAll(pidFile)) >> gpgv;
            if (gpgv == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(gpgv, 0) << "gpgv never started";
        // Goes to the tool alone and not to a process group, so gpgv can end only through what the
        // tool does.
        ASSERT_EQ(::kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The tool has to die of the signal itself. An ordinary exit with a status such as 130
        // would fail here, and a calling shell could not tell it from a program that chose to exit
        // so.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a temporary folder is left";
        // Signal 0 delivers nothing and only asks whether the process exists, so -1 is the answer
        // wanted. A process that has ended but has not been waited for still counts as existing.
        EXPECT_EQ(::kill(gpgv, 0), -1) << "gpgv still runs";
        // Cleans up after a failure, so that the sleep does not outlive the test.
        if (::kill(gpgv, 0) == 0) ::kill(gpgv, SIGKILL);
    }
}

// A clear-signed list whose block begins far into it (a long comment
// header) is still the signed list it is, as a file and through a pipe, and
// improperly formatted lines inside it are numbered from the file's start.
TEST_F(SignedList, AClearSignedBlockFarIntoTheListIsFound) {
    const std::string name = "Fedora-Workstation-40-1.14-x86_64-CHECKSUM";
    const std::string iso = "Fedora-Workstation-Live-x86_64-40-1.14.iso";
    dir.copy("fedora/" + iso, "dl/" + iso);
    std::string header;
    while (header.size() < 100 * 1024) header += "# a long note about the release, line after line\n";
    // Each header line has 49 bytes, so passing 100 * 1024 = 102400 takes 2090 of them. They all
    // lie before the signed block and are the lines the note has to count.
    const auto headerLines = static_cast<std::size_t>(std::count(header.begin(), header.end(), '\n'));
    const std::string list = header + readAll(file("fedora/" + name));
    put("dl/" + name, list);
    const std::string outside = "velko-crc32sum: " + name + ": " + std::to_string(headerLines) +
                                " lines outside the signed text were not read\n";
    ToolRun r = check({"-c", "--require-signature", name});
    EXPECT_EQ(r.err, goodBySigner(name) + outside);
    EXPECT_EQ(r.out, iso + ": OK\n");
    EXPECT_EQ(r.exitCode, 0);

    // After the script, sh takes the next arguments as $0 and $1, here the tool and the list's
    // name, so neither has to be quoted into the script. cat makes the input a real pipe, which
    // cannot be read a second time from the start; the input of runProgram is a file and would not
    // show that.
    const ToolRun piped =
        runProgram("sh", dl, {"-c", "cat \"$1\" | \"$0\" -c --require-signature -", VELKO_CRC32SUM, name}, env);
    EXPECT_EQ(piped.err, goodBySigner("'standard input'") + "velko-crc32sum: 'standard input': " +
                             std::to_string(headerLines) + " lines outside the signed text were not read\n");
    EXPECT_EQ(piped.out, iso + ": OK\n");
    EXPECT_EQ(piped.exitCode, 0);

    // The fixture's block: the armor header, "Hash:", a blank line, then the
    // comment of line 4 and the checksum of line 5 of the block.
    const std::string damaged = header + "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# x\nnot a checksum\n" +
                                "-----BEGIN PGP SIGNATURE-----\n\nxx\n-----END PGP SIGNATURE-----\n";
    put("dl/damaged", damaged);
    r = check({"-c", "-w", "damaged"});
    EXPECT_NE(r.err.find("damaged: " + std::to_string(headerLines + 5) + ": improperly formatted CRC32 checksum line"),
              std::string::npos)
        << r.err;
}

// A list on standard input, its signature named.
TEST_F(SignedList, AListOnStandardInputWithItsSignatureNamed) {
    // Lies outside the download folder and is named by the path put returns. A list on standard
    // input has no file name beside which a signature could be found.
    const std::string sig = put("list.sig", binarySig());
    ToolRun r = check({"-c", "--signature=" + sig, "-"}, readAll(file("debian/SHA256SUMS")));
    EXPECT_EQ(r.err, goodBySigner("'standard input'"));
    EXPECT_EQ(r.out, kAllOk);
    EXPECT_EQ(r.exitCode, 0);
    // The same signature with a changed list, to show that the signature is compared with what
    // actually came in on standard input.
    r = check({"-c", "--signature=" + sig, "-"}, changedList());
    EXPECT_EQ(r.out, kAllDistrusted);
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
