// velko-crc32sum: CRC-32 checksums (and the digests download pages publish)
// of files from the command line, through the same engine and block reader
// as the window.

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>

#include "cli/CheckRun.h"
#include "cli/ExitStatus.h"
#include "cli/ListSignature.h"
#include "cli/Options.h"
#include "engine/CheckWords.h"
#include "cli/Output.h"
#include "cli/ProgressPolicy.h"
#include "cli/SumRun.h"
#include "cli/System.h"
#include "engine/System.h"
#include "common/Version.h"
#include "engine/OrderedPool.h"
#include "engine/Digest.h"

using namespace crcsum;

namespace {

int usageError(const std::string& message) {
    sys::writeErr("velko-crc32sum: " + message + "\nTry 'velko-crc32sum --help' for more information.\n");
    return kExitFailed;
}

// How coreutils quotes in this locale (LC_ALL, LC_CTYPE, LANG): curved
// quotes where its characters are UTF-8. Asked without changing the
// program's own locale, which stays "C".
Quotes localeQuotes() {
#ifndef _WIN32
    if (const locale_t chosen = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, chosen), "UTF-8") == 0;
        ::freelocale(chosen);
        if (utf8) return Quotes::Utf8;
    }
#endif
    return Quotes::Ascii;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseOptions(sys::start(argc, argv), localeQuotes());
    if (!parsed.ok) return usageError(parsed.error);
    // A digest named by -a that this system does not compute is refused
    // before any file is read.
    if (parsed.options.algorithmGiven && parsed.options.digest && !digestAvailable(*parsed.options.digest)) {
        warn(notAvailable(*parsed.options.digest));
        return kExitFailed;
    }
    if (parsed.options.signatureAsked() && !signaturesChecked())
        return usageError(
            "this build cannot check signatures (there is no OpenPGP verifier on Windows); "
            "--signature, --keyring and --require-signature are not available");

    output.setLineByLine(sys::outputIsTerminal());
    Options o = parsed.options;
    if (o.jobs == 0) o.jobs = defaultJobs(os::usableProcessors());

    const ProgressPolicy progress;
    int status = kExitOk;
    switch (o.mode) {
        case Mode::Help: put(kHelp); break;
        case Mode::Version: put("velko-crc32sum " VELKO_VERSION "\n"); break;
        case Mode::Sum: status = printSums(o, progress); break;
        case Mode::Expect: status = expect(o, progress); break;
        case Mode::Check: status = checkLists(o, progress); break;
    }
    output.flush();
    if (const int error = sys::finishOutput(); error != 0) {
        // As coreutils' tools say it.
        warn("write error: " + os::errorText(error));
        return kExitFailed;
    }
    return status;
}
