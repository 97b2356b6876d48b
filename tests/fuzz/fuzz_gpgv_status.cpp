// Feeds arbitrary bytes as gpgv's status output (whose user ids come from
// keys anyone can make) to the status reader and the verdict. Checks that a
// good verdict always names a full fingerprint and that no text handed on
// holds a control character that could break a line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signature/GpgvStatus.h"

using namespace signature;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool printable(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool isFingerprint(const std::string& text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first bytes choose the exit status and the signed texts expected.
    const int exitCode = data[0] % 4;
    const int plaintexts = data[1] % 2;
    const std::string_view status(reinterpret_cast<const char*>(data + 2), size - 2);
    const StatusReport report = parseGpgvStatus(status);
    for (const StatusSignature& sig : report.signatures)
        require(printable(sig.userId) && sig.userId.size() <= 260);
    const Judgement judged = judgeStatus(report, exitCode, plaintexts);
    if (judged.verdict == Verdict::Good) {
        require(isFingerprint(judged.signer.fingerprint));
        require(report.plaintexts == plaintexts);
    }
    require(printable(judged.signer.userId));
    require(printable(decodeStatusText(status)));
    return 0;
}
