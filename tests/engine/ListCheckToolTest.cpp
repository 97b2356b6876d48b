// Every list through both: the built velko-crc32sum -c, and ListCheck with
// the rows a window keeps. What the rows make (ListRows::report) is what the
// tool prints, line for line on standard output and message for message on
// standard error, and the list passes exactly when the tool exits 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Digest.h"
#include "engine/ListCheck.h"
#include "engine/NameEscape.h"
#include "tests/engine/CaseName.h"
#include "tests/engine/ToolRun.h"
#include "tests/signature/SignedFiles.h"

namespace {

namespace fs = std::filesystem;
using signedfiles::readAll;
using signedfiles::ScratchFolder;

// The checksums in the lists come from the engine's own digest code, over bytes held in memory;
// only the SFV case writes its checksums out by hand.
std::string hexOf(DigestAlgorithm a, const std::string& bytes) {
    return digestHex(a, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
std::string sha256(const std::string& bytes) { return hexOf(DigestAlgorithm::Sha256, bytes); }

// The folder both check in: files, the list, a home with no keys.
struct Folder {
    ScratchFolder dir;
    std::string put(const std::string& name, const std::string& bytes) const { return dir.write(name, bytes); }
};

// One list and how the tool is called on it. No expected output is kept here, since what the tool
// prints is what is expected. A case may end after its options and takes the defaults for the
// rest.
struct Case {
    const char* label;
    // Run in the test's body, so each case fills a folder of its own.
    std::function<void(const Folder&)> setUp;  // the files and the list
    std::vector<std::string> options;          // velko-crc32sum's, before -c LIST
    std::string list = "SUMS";                 // the list, relative to the folder
    bool badSignature = false;                 // the list's signature is BAD (Debian's list changed)
    // A case with badSignature needs this too, or the verdict's line would stay in the tool's
    // messages and be compared with the report.
    bool signatureSaid = false;                // the tool says a signature's verdict first
};

// Found by GoogleTest through the namespace of Case; without it a failing case would be printed as
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The checking core's settings for the tool's options.
CheckWords::Settings settingsFor(const std::vector<std::string>& options) {
    // An option not named in this loop is passed over in silence, so a case that uses a new one
    // needs it added here, or the tool and ListCheck would run under different rules.
    CheckWords::Settings s;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& o = options[i];
        if (o == "--strict") s.rules.strict = true;
        if (o == "--ignore-missing") s.rules.ignoreMissing = true;
        if (o == "--status") s.status = true;
        if (o == "--quiet") s.quiet = true;
        if (o == "-w") s.warn = true;
        // The algorithm is the next element, and stepping i keeps it from being read as an option:
        // in {"--strict", "-w", "-a", "sha256"} i goes from 2 to 3 and the loop ends. With nothing
        // after -a, at() throws.
        if (o == "-a") s.digest = digestByOptionName(options.at(++i));
    }
    return s;
}

// The SFV case holds the CRC-32s of kA (352441C2) and kB (CBF43926) as literals, so a change to
// either text needs a change there.
const std::string kA = "abc", kB = "123456789", kC = "the third file\n";

// Writes no list; each case puts its own.
void threeFiles(const Folder& f) {
    f.put("a.iso", kA);
    f.put("sub/b.bin", kB);
    f.put("with space.txt", kC);
}

const Case kCases[] = {
    {"all OK in three forms",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", sha256(kA) + "  a.iso\nMD5 (sub/b.bin) = " + hexOf(DigestAlgorithm::Md5, kB) + "\n" +
                           hexOf(DigestAlgorithm::Sha512, kC) + "  with space.txt\n");
     },
     {}},
    {"SFV lines",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", "; made by hand\na.iso 352441C2\nsub/b.bin CBF43926\n");
     },
     {}},
    {"one FAILED, SHA3-256 and BLAKE2b found by their length",
     [](const Folder& f) {
         threeFiles(f);
         // 64 digits fit SHA-256 as well as SHA3-256, and 128 fit SHA-512 as well as BLAKE2b-512,
         // so the length alone leaves more than one candidate for these lines.
         f.put("SUMS", hexOf(DigestAlgorithm::Sha3_256, kA) + "  a.iso\n" + std::string(64, '0') + "  sub/b.bin\n" +
                           hexOf(DigestAlgorithm::Blake2b512, kC) + "  with space.txt\n");
     },
     {}},
    {"missing and unreadable",
     [](const Folder& f) {
         threeFiles(f);
         fs::create_directories(f.dir / "folder");
         // Three ways to fail before the one match: no such file, a folder in a file's place, and
         // a path that goes through a regular file, for which the system gives a different error
         // than for a missing name.
         f.put("SUMS", sha256(kA) + "  gone.iso\n" + sha256(kA) + "  folder\n" + sha256(kA) + "  a.iso/inside\n" +
                           sha256(kA) + "  a.iso\n");
     },
     {}},
    {"missing ones ignored, matches quiet",
     [](const Folder& f) {
         threeFiles(f);
         // sub/b.bin is listed with the checksum of a.iso, so one mismatch is left to report among
         // the lines that are hidden.
         f.put("SUMS", sha256(kA) + "  gone.iso\n" + sha256(kA) + "  a.iso\n" + sha256(kA) + "  sub/b.bin\n");
     },
     {"--ignore-missing", "--quiet"}},
    {"nothing verified when every file is missing and ignored",
     [](const Folder& f) { f.put("SUMS", sha256(kA) + "  gone.iso\n"); },
     {"--ignore-missing"}},
    {"silent",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", sha256(kA) + "  a.iso\n" + sha256(kA) + "  gone\nnonsense\n");
     },
     {"--status"}},
    {"improperly formatted lines counted",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS",
               "nonsense\n" + sha256(kA) + "  a.iso\n12345  short\n\n# a comment\n" + sha256(kB) + " *sub/b.bin\n");
     },
     {}},
    {"improperly formatted lines named",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", "nonsense\n" + sha256(kA) + "  a.iso\n12345  short\n" + sha256(kB) + "  sub/b.bin\n");
     },
     {"-w"}},
    {"improperly formatted lines fail the list under --strict",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", sha256(kA) + "  a.iso\nnonsense\n");
     },
     {"--strict", "-w", "-a", "sha256"}},
    {"no checksum line at all", [](const Folder& f) { f.put("SUMS", "nothing\nto see\n"); }, {}},
    {"listed twice, the matching line first",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", sha256(kA) + "  a.iso\n" + sha256(kB) + "  sub/b.bin\n" + std::string(64, 'f') + "  a.iso\n");
     },
     {}},
    {"listed twice, the other line first",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", std::string(64, 'f') + "  a.iso\n" + sha256(kB) + "  sub/b.bin\n" + sha256(kA) + "  a.iso\n");
     },
     {}},
    {"names escaped and with backslashes",
     [](const Folder& f) {
         f.put("back\\slash", kA);
         f.put("dir/file", kB);
         std::string list = "\\";  // appended: GCC 12 warns of an overlap that cannot be (-Wrestrict)
         // The leading backslash marks the first name as escaped: the list holds two backslashes
         // where the file's name has one. The second line has no such mark and a single backslash,
         // while the file on disk is dir/file.
         list += sha256(kA) + "  back\\\\slash\n" + sha256(kB) + "  dir\\file\n";
         f.put("SUMS", list);
     },
     {}},
    {"relative names found beside the list",
     [](const Folder& f) {
         f.put("lists/a.iso", kA);
         f.put("b.iso", kB);
         // a.iso lies only beside the list, b.iso only in the folder the tool runs in, and c.iso
         // in neither, so both places and the failure of both are covered.
         f.put("lists/SUMS", sha256(kA) + "  a.iso\n" + sha256(kB) + "  b.iso\n" + sha256(kB) + "  c.iso\n");
     },
     {},
     "lists/SUMS"},
    {"-a sha3-256 takes 64 digits as SHA3-256 alone",
     [](const Folder& f) {
         threeFiles(f);
         // The second checksum is the file's true SHA-256, which must not count once -a names
         // another algorithm of the same length.
         f.put("SUMS", hexOf(DigestAlgorithm::Sha3_256, kA) + "  a.iso\n" + sha256(kB) + "  sub/b.bin\n");
     },
     {"-a", "sha3-256"}},
    {"a line too long for a list",
     [](const Folder& f) {
         threeFiles(f);
         f.put("SUMS", sha256(kA) + "  a.iso\n" + std::string(70000, 'x') + "\n" + sha256(kB) + "  sub/b.bin\n");
     },
     {}},
    {"a clear-signed list: only its signed text is read",
     [](const Folder& f) {
         threeFiles(f);
         // The line for with space.txt is correct but stands after the signature, so a row for it
         // would show that unsigned text was read.
         f.put("SUMS", "unsigned before\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + sha256(kA) +
                           "  a.iso\n" + sha256(kB) +
                           "  sub/b.bin   \n-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n" +
                           sha256(kC) + "  with space.txt\n");
     },
     {},
     "SUMS",
     false,
     true},
    {"BAD signature: nothing read, nothing OK",
     [](const Folder& f) {
         for (const std::string name :
              {"debian-12.11.0-amd64-netinst.iso", "debian-edu-12.11.0-amd64-netinst.iso", "SHA256SUMS.sign"})
             f.dir.copy("debian/" + name, name);
         std::string list = readAll(signedfiles::file("debian/SHA256SUMS"));
         // The sixth character of the second line, within its checksum. The swap below always
         // changes it, so the list no longer fits its signature.
         char& digit = list.at(list.find('\n') + 5);
         digit = digit == '0' ? '1' : '0';
         f.put("SHA256SUMS", list);
         // The tool runs with XDG_DATA_HOME set to xdg, so the signer's key is found here; without
         // the key a signature cannot be judged BAD.
         f.dir.copy("keys/signer.asc", "xdg/velko-crc32/keys/signer.asc");
     },
     {},
     "SHA256SUMS",
     true,
     true},
};

std::string messagesOf(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) text += "velko-crc32sum: " + m + "\n";
    return text;
}

class SameAsTheTool : public ::testing::TestWithParam<Case> {};

TEST_P(SameAsTheTool, EveryLineEveryMessageAndTheVerdict) {
    const Case& c = GetParam();
    Folder f;
    fs::create_directories(f.dir / "xdg/velko-crc32/keys");
    c.setUp(f);
    // HOME and XDG_DATA_HOME point into the scratch folder, away from the user's own keys, and
    // LC_ALL=C keeps the system's error texts untranslated for the comparison.
    const std::vector<std::string> env = {"HOME=" + f.dir.path().string(), "XDG_DATA_HOME=" + (f.dir / "xdg").string(),
                                          "PATH=/usr/bin:/bin", "LC_ALL=C"};
    std::vector<std::string> args = c.options;
    args.push_back("-c");
    args.push_back(c.list);
    const ToolRun tool = runTool(VELKO_CRC32SUM, f.dir.path().string(), args, env);

    // The tool says the signature's verdict first; the window has it from
    // the signature check it made before.
    std::string toolErr = tool.err;
    if (c.signatureSaid) {
        ASSERT_NE(toolErr.find(c.badSignature ? "BAD signature" : "signature"), std::string::npos) << toolErr;
        // Drops the first line alone; all that follows must still match the report.
        toolErr.erase(0, toolErr.find('\n') + 1);
    }

    const std::string bytes = readAll(f.dir / c.list);
    ListCheck::Request request;
    request.source = memoryListSource(bytes);
    request.shape = shapeOf(bytes);
    request.listSize = bytes.size();
    // As the tool run in the folder looks: from there, then beside the list.
    request.lookIn = f.dir.path().string();
    const std::size_t slash = c.list.rfind('/');
    // For "lists/SUMS" this is the folder's "lists". A list without a slash lies in lookIn itself
    // and needs no second place.
    if (slash != std::string::npos) request.fallback = (f.dir / c.list.substr(0, slash)).string();
    request.settings = settingsFor(c.options);
    // ListCheck is told the verdict here; the options do not carry it.
    request.settings.signatureBad = c.badSignature;
    request.shownList = quoteName(c.list);
    // Copied, not moved, because the report below still needs the request's settings and shown
    // name.
    ListCheck check(request);
    ListRows rows;
    const ListCheck::Summary summary = check.run(rows.keeper());
    const ListRows::Report report = rows.report(summary, request.settings, request.shownList);

    EXPECT_EQ(report.lines, tool.out);
    EXPECT_EQ(messagesOf(report.messages), toolErr);
    EXPECT_EQ(summary.end.passed, tool.exitCode == 0) << "the tool exited " << tool.exitCode;
    // The check above takes any exit code but 0 for a list that did not pass; this one keeps a
    // usage error or a crash from counting as that.
    EXPECT_TRUE(tool.exitCode == 0 || tool.exitCode == 1) << tool.exitCode;
}

// GoogleTest needs the names to be unique, so the labels must still differ after caseName.
INSTANTIATE_TEST_SUITE_P(Every, SameAsTheTool, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseName(info.param.label); });

}  // namespace
