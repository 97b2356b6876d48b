#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/ListSignature.h"
#include "signature/SignatureFiles.h"
#include "signature/SignatureWords.h"
#include "signature/Verifier.h"

namespace crcsum {

namespace {

using signature::SignatureResult;
using signature::Verdict;

// How much of a list is looked at for a clear-signed block in it.
constexpr std::size_t kMostPeeked = 64 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

// Gives `prefix` first, then what `rest` gives (nothing: the end).
ReadFn chained(std::string prefix, ReadFn rest) {
    auto held = std::make_shared<std::string>(std::move(prefix));
    auto given = std::make_shared<std::size_t>(0);
    return [held, given, rest = std::move(rest)](char* into, std::size_t size) -> long {
        if (*given < held->size()) {
            const std::size_t n = std::min(size, held->size() - *given);
            std::memcpy(into, held->data() + *given, n);
            *given += n;
            return static_cast<long>(n);
        }
        return rest ? rest(into, size) : 0;
    };
}

// Reports the same failure every time it is asked.
ReadFn failing(long error) {
    return [error](char*, std::size_t) { return error; };
}

// What was read of a list so far.
struct Taken {
    std::string bytes;
    bool ended = false;  // the source reached its end
    long error = 0;      // the source's -errno
};

// Reads on from `source` until its end, a failure, or more than `limit` bytes.
void takeMore(Taken& taken, const ReadFn& source, std::size_t limit) {
    char buffer[kChunk];
    while (!taken.ended && !taken.error && taken.bytes.size() <= limit) {
        const long n = source(buffer, sizeof buffer);
        if (n < 0) {
            taken.error = n;
        } else if (n == 0) {
            taken.ended = true;
        } else {
            taken.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

// What is left to read after `taken`: a failure is reported again, in its place.
ReadFn rest(Taken taken, ReadFn source) {
    return chained(std::move(taken.bytes), taken.error ? failing(taken.error) : std::move(source));
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SignedList::Trust listTrustOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Good: return SignedList::Trust::Good;
        case Verdict::Bad: return SignedList::Trust::Bad;
        default: return SignedList::Trust::Other;
    }
}

SignedList said(SignatureResult result, ReadFn read) {
    SignedList list;
    list.trust = listTrustOf(result.verdict);
    list.notes = std::move(result.notes);
    list.status = signature::describe(result, signature::Subject::List);
    list.read = std::move(read);
    return list;
}

SignatureResult cannotBeChecked(std::string detail) {
    SignatureResult result;
    result.verdict = Verdict::Unreadable;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

bool signaturesChecked() { return true; }

SignedList checkListSignature(const std::string& listPath, ReadFn source, bool typed,
                              const ListSignatureRequest& request) {
    std::optional<std::string> detached = request.signature;
    if (!detached && listPath != "-") detached = signature::signatureBeside(listPath, signature::Signed::List);

    Taken taken;
    if (!detached) {
        // A person typing a list is answered line by line; nothing is held back.
        if (!typed) takeMore(taken, source, kMostPeeked);
        if (typed || !signature::holdsClearSigned(taken.bytes)) {
            ReadFn read = rest(std::move(taken), std::move(source));
            if (!request.asked) {
                SignedList list;
                list.read = std::move(read);
                return list;
            }
            return said(SignatureResult{}, std::move(read));  // "the list has no signature"
        }
    }

    // The whole list, once: the same bytes are verified and read.
    takeMore(taken, source, signature::kMaxSignedTextBytes);
    const std::string name = listPath == "-" ? "standard input" : baseName(listPath);
    if (taken.error) {
        SignatureResult result =
            cannotBeChecked(name + " cannot be read: " + std::strerror(static_cast<int>(-taken.error)));
        return said(std::move(result), rest(std::move(taken), std::move(source)));
    }
    if (!taken.ended) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%.1f MB", static_cast<double>(signature::kMaxSignedTextBytes) / 1e6);
        SignatureResult result = cannotBeChecked(name + " is more than " + limit + ", far more than any checksum list");
        result.verdict = Verdict::TooLarge;
        return said(std::move(result), rest(std::move(taken), std::move(source)));
    }

    signature::VerifyOptions options;
    options.keys.keyrings = request.keyrings;
    SignatureResult result = detached ? signature::verifyDetached(taken.bytes, *detached, options)
                                      : signature::verifyClearSigned(taken.bytes, name, options);
    // A good clear-signed list is read from its signed part alone; any other
    // list as it stands, as when it has no signature.
    std::string text = result.good() && !detached ? std::move(result.signedText) : std::move(taken.bytes);
    return said(std::move(result), chained(std::move(text), nullptr));
}

}  // namespace crcsum
