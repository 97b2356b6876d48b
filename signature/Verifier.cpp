#include "signature/Verifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "signature/BoundedRun.h"
#include "signature/GpgvStatus.h"
#include "signature/OpenPgpData.h"
#include "signature/SignatureFiles.h"

namespace signature {

namespace {

// gpgv hashes a file far faster than this; the allowance covers a slow disk.
constexpr std::uint64_t kBytesPerExtraSecond = 32u << 20;

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// strerror may reuse its buffer on a later call, so the words are copied into a string at once.
std::string errorWords(int error) { return std::strerror(error); }

// A folder of our own for one check (mode 0700 from mkdtemp): the copies of
// the signature and the data, the private keyring, gpgv's empty home and what
// it writes out. Removed with everything in it when the check ends.
class PrivateFolder {
public:
    PrivateFolder() {
        // A relative or empty TMPDIR is passed over for /tmp, so the paths given to gpgv are
        // absolute.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velko-signature-XXXXXX";
        // mkdtemp replaces the six X's in place, which is why the pattern is a writable string. On
        // failure `path_` stays empty and the destructor removes nothing.
        if (!::mkdtemp(pattern.data())) {
            error_ = errno;
            return;
        }
        path_ = pattern;
        // When only this step fails, `path_` is already set, so the folder is still removed
        // although the check cannot go on.
        if (::mkdir(home().c_str(), 0700) != 0) error_ = errno;
    }
    ~PrivateFolder() {
        if (path_.empty()) return;
        // The error_code form keeps a file system error from being thrown out of the destructor,
        // which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    int error() const { return error_; }
    std::string file(const char* name) const { return path_ + "/" + name; }
    std::string home() const { return file("home"); }

private:
    std::string path_;
    int error_ = 0;
};

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    // Decimal megabytes with one digit after the point: 1500000 bytes read as "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Why data gpgv found no signature in is not one, from what it looks like.
std::string notSignatureWords(std::string_view bytes, bool clearSigned) {
    // `clearSigned` tells what was expected, so one kind of data can get two answers: a detached
    // signature is "damaged or cut short" where one was wanted, but the wrong kind where a
    // clear-signed text was. The words have no subject, since run() puts the name before them.
    switch (classifyOpenPgp(bytes)) {
        case OpenPgpKind::ClearSigned:
            return clearSigned ? "has a damaged or cut-short signature"
                               : "is a clear-signed text, not a detached signature";
        case OpenPgpKind::Message: return "is a signed message, not a detached signature";
        case OpenPgpKind::PublicKey:
        case OpenPgpKind::SecretKey:
        case OpenPgpKind::Keybox: return "is a key, not a signature";
        case OpenPgpKind::Signature:
            return clearSigned ? "is a detached signature, not a clear-signed text" : "is damaged or cut short";
        case OpenPgpKind::Other: break;
    }
    return clearSigned ? "is not a clear-signed text" : "is not an OpenPGP signature";
}

// One check: the private folder, the keys, gpgv found, and its run.
class Check {
public:
    Check(const VerifyOptions& options, std::string name) : options_(options) {
        result_.signatureName = std::move(name);
    }

    // Readies everything before gpgv runs; false with the verdict set when
    // something is missing.
    bool ready() {
        if (options_.stop.stop_requested()) return fail(Verdict::Stopped, {});
        if (folder_.error())
            return fail(Verdict::VerifierFailed, "no temporary folder: " + errorWords(folder_.error()));
        const std::string path = options_.searchPath ? *options_.searchPath : [] {
            const char* p = std::getenv("PATH");
            return std::string(p ? p : "");
        }();
        const auto found = findProgram("gpgv", path);
        if (!found) return fail(Verdict::VerifierMissing, "gpgv is not installed (Debian package gpgv)");
        gpgv_ = *found;
        keys_ = prepareKeys(options_.keys, folder_.file("keys.gpg"));
        result_.notes = keys_.notes;
        result_.keyFolder = keys_.folder;
        // A named keyring that cannot be read is the verdict later, unless
        // the other keys find the signature BAD; without a private keyring
        // nothing can be checked at all.
        if (keys_.keyrings.empty()) return fail(Verdict::KeyringUnreadable, keys_.unusable);
        return true;
    }

    // The constant false lets a step set the verdict and leave in one statement, `return
    // fail(...)`.
    bool fail(Verdict verdict, std::string detail) {
        result_.verdict = verdict;
        result_.detail = std::move(detail);
        return false;
    }

    // The signature file, read whole within its limit and copied in.
    bool takeSignature(const std::string& path) {
        const SmallFile file = readSmallFile(path, kMaxSignatureBytes);
        const std::string& name = result_.signatureName;
        if (file.error) return fail(Verdict::Unreadable, name + " cannot be read: " + errorWords(file.error));
        if (file.notRegular) return fail(Verdict::Unreadable, name + " is not a regular file");
        if (file.tooLarge)
            return fail(Verdict::TooLarge, name + " is " + megabytes(file.size) + ", far more than any signature");
        // Kept after the copy is written because notSignatureWords looks at these bytes if gpgv
        // finds no signature in them.
        signatureBytes_ = file.bytes;
        if (const int error = writeNewFile(folder_.file("signature"), file.bytes))
            return fail(Verdict::VerifierFailed, "the signature cannot be copied: " + errorWords(error));
        return true;
    }

    // Checks the signature with gpgv on `positional` (paths in the private
    // folder, or "-" for standard input, which `data` then is: a regular file
    // we opened, read anew from its start by each run) and judges the
    // report. One run with every key is the rule. gpgv stops looking for keys
    // at the first packet it cannot parse, in every keyring after it too, so
    // when that run leaves a signature unsettled and the keys came from
    // several files, gpgv runs again with each file's keys alone, and the
    // findings are merged: no file can hide another's key. The time allowed
    // is for the whole check.
    SignatureResult verify(const std::vector<std::string>& positional, int data, std::chrono::milliseconds extraTime,
                           bool clearSigned) {
        allowance_ = options_.timeout + extraTime;
        deadline_ = Clock::now() + allowance_;
        std::vector<GpgvRun> runs;
        std::vector<std::string> outputs;  // each run's signed text, for a clear-signed one
        auto dataRun = [&](const std::vector<std::string>& keyrings) {
            const std::string output =
                clearSigned ? folder_.file(runs.empty() ? "signed" : ("signed." + std::to_string(runs.size())).c_str())
                            : std::string();
            if (data >= 0 && ::lseek(data, 0, SEEK_SET) != 0)
                return fail(Verdict::VerifierFailed, "the signed data cannot be read again: " + errorWords(errno));
            std::optional<GpgvRun> run = runOnce(keyrings, positional, data, output);
            if (!run) return false;
            runs.push_back(std::move(*run));
            outputs.push_back(output);
            return true;
        };
        if (!dataRun(keys_.keyrings)) return finish();
        if (leavesUnsettled(runs.front().report) && keys_.separate.size() > 1) {
            for (const std::string& keyring : keys_.separate) {
                const std::vector<std::string> one{keyring};
                if (!clearSigned) {
                    // First without the data (gpgv then finds any signature
                    // whose key it has BAD): a large file is read again only
                    // with a keyring that holds a signer's key.
                    const std::optional<GpgvRun> look = runOnce(one, positional, -1, {});
                    if (!look) return finish();
                    if (!findsAnyKey(look->report)) continue;
                }
                if (!dataRun(one)) return finish();
                // BAD is BAD whatever else is there: no other key can undo it.
                const auto& found = runs.back().report.signatures;
                if (std::any_of(found.begin(), found.end(), [](const StatusSignature& sig) {
                        return sig.outcome == StatusSignature::Outcome::Bad;
                    }))
                    break;
            }
        }
        return conclude(mergeRuns(runs), outputs, clearSigned);
    }

    const PrivateFolder& folder() const { return folder_; }
    SignatureResult& result() { return result_; }
    // Copies the bytes, so the view need not outlive the call.
    void setSignatureBytes(std::string_view bytes) { signatureBytes_ = bytes; }

private:
    using Clock = std::chrono::steady_clock;

    // One run of gpgv with `keyrings`; nothing, with the verdict set, when
    // it did not end by itself (or no time is left for it).
    std::optional<GpgvRun> runOnce(const std::vector<std::string>& keyrings, const std::vector<std::string>& positional,
                                   int input, const std::string& output) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(allowance_).count();
        const std::string timedOut = "gpgv did not finish within " + std::to_string(seconds) + " s and was stopped";
        if (options_.stop.stop_requested()) {
            fail(Verdict::Stopped, {});
            return std::nullopt;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            fail(Verdict::VerifierTimedOut, timedOut);
            return std::nullopt;
        }
        RunRequest request;
        request.program = gpgv_;
        // SHA-1 signatures are refused, as collisions of SHA-1 can be made.
        request.arguments = {"--status-fd", "3", "--weak-digest", "SHA1"};
        for (const std::string& keyring : keyrings) {
            request.arguments.push_back("--keyring");
            request.arguments.push_back(keyring);
        }
        if (!output.empty()) {
            request.arguments.push_back("--output");
            request.arguments.push_back(output);
        }
        request.arguments.push_back("--");
        request.arguments.insert(request.arguments.end(), positional.begin(), positional.end());
        // Nothing of ours changes what it does: an empty home of its own (no
        // configuration, no default keyring), untranslated, no agent.
        request.environment = {"GNUPGHOME=" + folder_.home(), "LC_ALL=C", "LANG=C", "PATH=/usr/bin:/bin"};
        request.input = input;
        request.timeout = left;
        request.stop = options_.stop;

        const RunResult run = runBounded(request);
        switch (run.end) {
            case RunResult::End::NotStarted:
                fail(Verdict::VerifierFailed, "gpgv cannot be started: " + errorWords(run.startError));
                return std::nullopt;
            case RunResult::End::TimedOut: fail(Verdict::VerifierTimedOut, timedOut); return std::nullopt;
            case RunResult::End::Stopped: fail(Verdict::Stopped, {}); return std::nullopt;
            case RunResult::End::TooMuchOutput:
                fail(Verdict::VerifierFailed, "gpgv reported far more than any signature gives");
                return std::nullopt;
            case RunResult::End::Signalled:
                fail(Verdict::VerifierFailed, "gpgv ended unexpectedly");
                return std::nullopt;
            case RunResult::End::Exited: break;
        }
        return GpgvRun{parseGpgvStatus(run.status), run.exitCode};
    }

    // The verdict of the merged findings; for a good clear-signed text, the
    // signed part as the run that found the good signature wrote it out.
    SignatureResult conclude(const MergedRuns& merged, const std::vector<std::string>& outputs, bool clearSigned) {
        const StatusReport& report = merged.run.report;
        Judgement judged = judgeStatus(report, merged.run.exitCode, clearSigned ? 1 : 0);
        result_.verdict = judged.verdict;
        result_.signer = std::move(judged.signer);
        result_.detail = std::move(judged.detail);
        // Those two say what is wrong with the signature: name it.
        if (result_.verdict == Verdict::NotSignature || result_.verdict == Verdict::Unsupported) {
            if (result_.detail.empty()) result_.detail = notSignatureWords(signatureBytes_, clearSigned);
            result_.detail = result_.signatureName + " " + result_.detail;
        }
        if (result_.good() && clearSigned) {
            // The good signature judgeStatus names is the first good one.
            std::size_t i = 0;
            while (i < report.signatures.size() &&
                   !(report.signatures[i].outcome == StatusSignature::Outcome::Good && report.signatures[i].valid))
                ++i;
            const SmallFile signedPart = readSmallFile(outputs.at(merged.from.at(i)), kMaxSignedTextBytes);
            if (!signedPart.ok()) {
                fail(Verdict::VerifierFailed, "gpgv wrote out no signed text");
            } else {
                result_.signedText = signedPart.bytes;
            }
        }
        return finish();
    }

    // A named keyring that could not be read may hold what decides (the
    // signer's key, its revocation): only BAD, which no key can undo, is
    // said without it. A stopped check is simply stopped.
    SignatureResult finish() {
        if (!keys_.unusable.empty() && result_.verdict != Verdict::Bad && result_.verdict != Verdict::Stopped) {
            fail(Verdict::KeyringUnreadable, keys_.unusable);
            result_.signer = {};
            result_.signedText.clear();
        }
        return result_;
    }

    const VerifyOptions& options_;
    PrivateFolder folder_;
    PreparedKeys keys_;
    std::string gpgv_;
    std::string signatureBytes_;
    SignatureResult result_;
    std::chrono::milliseconds allowance_{0};
    Clock::time_point deadline_;
};

// Opens a file for gpgv's standard input: never blocking on a FIFO, refusing
// anything but a regular file; its size for the time allowance.
struct OpenedData {
    // Stays -1 unless a regular file was opened; otherwise whoever receives the struct has to
    // close it.
    int fd = -1;
    int error = 0;
    bool notRegular = false;
    std::uint64_t size = 0;
};

OpenedData openData(const std::string& path) {
    OpenedData data;
    data.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (data.fd < 0) {
        data.error = errno;
        return data;
    }
    struct stat st {};
    if (::fstat(data.fd, &st) != 0) {
        data.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        data.notRegular = true;
    } else {
        // Non-blocking mode was wanted only for the open. The flag belongs to the open file
        // description, which a child process shares through its inherited descriptor, so it is
        // cleared before the data is handed on.
        data.size = static_cast<std::uint64_t>(st.st_size);
        ::fcntl(data.fd, F_SETFL, ::fcntl(data.fd, F_GETFL) & ~O_NONBLOCK);
        return data;
    }
    ::close(data.fd);
    // Callers test `fd` alone, so a closed descriptor's number must not remain in it.
    data.fd = -1;
    return data;
}

// Runs a detached check with the data on standard input; closes the data.
SignatureResult runDetached(Check& check, OpenedData data) {
    const auto extra = std::chrono::seconds(data.size / kBytesPerExtraSecond);
    SignatureResult result = check.verify({check.folder().file("signature"), "-"}, data.fd, extra, false);
    ::close(data.fd);
    return result;
}

}  // namespace

SignatureResult verifyDetached(std::string_view data, const std::string& signaturePath, const VerifyOptions& options) {
    Check check(options, baseName(signaturePath));
    // The signature comes first, so one that is unreadable or too large is reported as such even
    // where gpgv is not installed.
    if (!check.takeSignature(signaturePath) || !check.ready()) return check.result();
    // run() takes its input as a descriptor, so data held in memory is written to a file and
    // opened again. A pipe would have to be fed while gpgv is running.
    const std::string copy = check.folder().file("data");
    if (const int error = writeNewFile(copy, data)) {
        check.fail(Verdict::VerifierFailed, "the list cannot be copied: " + errorWords(error));
        return check.result();
    }
    const OpenedData opened = openData(copy);
    if (opened.fd < 0) {
        check.fail(Verdict::VerifierFailed, "the list's copy cannot be opened: " + errorWords(opened.error));
        return check.result();
    }
    SignatureResult result = runDetached(check, opened);
    // The signed text is given only with a good result, and is the same bytes that were copied for
    // gpgv.
    if (result.good()) result.signedText = std::string(data);
    return result;
}

SignatureResult verifyFileSignature(const std::string& filePath, const std::string& signaturePath,
                                    const VerifyOptions& options) {
    Check check(options, baseName(signaturePath));
    if (!check.takeSignature(signaturePath) || !check.ready()) return check.result();
    // The file is not copied, as it may be large. gpgv reads through the descriptor opened here,
    // so replacing the path afterwards does not change which file is checked.
    const OpenedData opened = openData(filePath);
    if (opened.fd < 0) {
        check.fail(Verdict::Unreadable,
                   baseName(filePath) +
                       (opened.notRegular ? " is not a regular file" : " cannot be read: " + errorWords(opened.error)));
        return check.result();
    }
    // `signedText` is not filled for a file, whose content is never held in memory here.
    return runDetached(check, opened);
}

SignatureResult verifyClearSigned(std::string_view text, std::string_view name, const VerifyOptions& options) {
    Check check(options, std::string(name));
    if (text.size() > kMaxSignedTextBytes) {
        check.fail(Verdict::TooLarge,
                   std::string(name) + " is " + megabytes(text.size()) + ", far more than any checksum list");
        return check.result();
    }
    check.setSignatureBytes(text);
    if (!check.ready()) return check.result();
    const std::string message = check.folder().file("message");
    if (const int error = writeNewFile(message, text)) {
        check.fail(Verdict::VerifierFailed, "the text cannot be copied: " + errorWords(error));
        return check.result();
    }
    // What gpgv wrote out is exactly the signed part; only it is handed on.
    return check.verify({message}, -1, {}, true);
}

}  // namespace signature
