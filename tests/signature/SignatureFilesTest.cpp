/*
 * Checks how a signature lying beside a file is found by its name, and how a small file is read
 * under a size limit. The search tests build folders of real files, links and directories, then
 * compare the path signatureBeside gives back, or that it gives none. The reading test looks at
 * which field of SmallFile is set for each way a read can be refused.
 */
#include "signature/SignatureFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/signature/SignedFiles.h"

using namespace signature;
using signedfiles::ScratchFolder;
namespace fs = std::filesystem;

TEST(SignatureBeside, ThePublishersNamesInOrder) {
    const struct {
        std::vector<std::string> present;
        Signed what;
        std::string expected;  // empty: none found
    } cases[] = {
        {{"SHA256SUMS.sign"}, Signed::List, "SHA256SUMS.sign"},
        {{"SHA256SUMS.gpg"}, Signed::List, "SHA256SUMS.gpg"},
        {{"SHA256SUMS.sig"}, Signed::List, "SHA256SUMS.sig"},
        {{"SHA256SUMS.asc"}, Signed::List, "SHA256SUMS.asc"},
        {{"SHA256SUMS.asc", "SHA256SUMS.gpg", "SHA256SUMS.sign"}, Signed::List, "SHA256SUMS.sign"},
        {{"SHA256SUMS.asc", "SHA256SUMS.sig"}, Signed::List, "SHA256SUMS.sig"},
        {{"SHA256SUMS.txt", "sha256sums.sign", "SHA256SUMS.sign.bak"}, Signed::List, ""},
        // A file's own signature is FILE.sig or FILE.asc only.
        {{"SHA256SUMS.sign"}, Signed::File, ""},
        {{"SHA256SUMS.gpg", "SHA256SUMS.asc"}, Signed::File, "SHA256SUMS.asc"},
        {{"SHA256SUMS.asc", "SHA256SUMS.sig"}, Signed::File, "SHA256SUMS.sig"},
        {{}, Signed::List, ""},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        // SHA256SUMS itself is not written and each signature is a single x, so the search can
        // rest on neither the signed file being there nor the contents.
        for (const auto& name : c.present) dir.write(name, "x");
        const auto found = signatureBeside((dir / "SHA256SUMS").string(), c.what);
        if (c.expected.empty()) {
            EXPECT_FALSE(found) << *found;
        } else {
            ASSERT_TRUE(found) << c.expected;
            EXPECT_EQ(*found, (dir / c.expected).string());
        }
    }
}

TEST(SignatureBeside, NothingOutsideTheFolderIsFollowed) {
    ScratchFolder dir;
    const std::string elsewhere = dir.write("elsewhere/SHA256SUMS.sign", "x");
    dir.write("list/SHA256SUMS", "x");
    dir.write("list/real.asc", "x");
    fs::create_directory_symlink(dir / "elsewhere", dir / "list/SHA256SUMS.gpg");  // a folder
    fs::create_symlink(elsewhere, dir / "list/SHA256SUMS.sign");                   // a file elsewhere
    fs::create_symlink("missing", dir / "list/SHA256SUMS.sig");                    // dangling
    // Each of the three links has a name that a plain file would be accepted under, so it is where
    // they lead that rules them out.
    EXPECT_FALSE(signatureBeside((dir / "list/SHA256SUMS").string(), Signed::List));
    // A link to a file in the same folder is the publisher's own shortcut.
    fs::create_symlink("real.asc", dir / "list/SHA256SUMS.asc");
    EXPECT_EQ(signatureBeside((dir / "list/SHA256SUMS").string(), Signed::List),
              (dir / "list/SHA256SUMS.asc").string());
    // A folder with a signature's name is no signature.
    fs::create_directory(dir / "list/f.iso.sig");
    EXPECT_FALSE(signatureBeside((dir / "list/f.iso").string(), Signed::File));
}

TEST(SignatureBeside, RelativeAndOddNames) {
    ScratchFolder dir;
    dir.write("- odd name.iso.sig", "x");
    const std::string cwd = fs::current_path().string();
    fs::current_path(dir.path());
    // A bare name gives a bare name back, with no folder put before it. The current directory is
    // restored before the result is compared.
    const auto bare = signatureBeside("- odd name.iso", Signed::File);
    fs::current_path(cwd);
    EXPECT_EQ(bare, std::optional<std::string>("- odd name.iso.sig"));
}

TEST(ReadSmallFile, LimitsAndKinds) {
    ScratchFolder dir;
    const std::string small = dir.write("small", std::string(100, 'a'));
    const std::string big = dir.write("big", std::string(101, 'a'));
    EXPECT_EQ(readSmallFile(small, 100).bytes, std::string(100, 'a'));
    const SmallFile tooBig = readSmallFile(big, 100);
    // One byte over the limit is refused, with the real size reported and no bytes kept; exactly
    // 100 bytes passed just above.
    EXPECT_TRUE(tooBig.tooLarge);
    EXPECT_EQ(tooBig.size, 101u);
    EXPECT_TRUE(tooBig.bytes.empty());
    EXPECT_EQ(readSmallFile((dir / "missing").string(), 100).error, ENOENT);
    EXPECT_TRUE(readSmallFile(dir.path().string(), 100).notRegular);
    // A FIFO with no writer is refused at once, not waited on.
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(readSmallFile(fifo, 100).notRegular);
}
