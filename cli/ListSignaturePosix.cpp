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

constexpr std::size_t kChunk = 16 * 1024;

// What was read of a list so far.
struct Taken {
    std::string bytes;
    bool ended = false;  // the source reached its end
    long error = 0;      // the source's -errno
};

// Reads on from `source` until its end, a failure, or more than `limit` bytes.
void takeMore(Taken& taken, const ListSource& source, std::size_t limit) {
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
ListSource rest(Taken taken, ListSource source) {
    if (taken.error) source = [error = taken.error](char*, std::size_t) { return error; };
    return chainedListSource(std::move(taken.bytes), std::move(source));
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SignedList said(SignatureResult result, ListSource read, ListShape shape) {
    SignedList list;
    list.trust = result.trust();
    list.notes = std::move(result.notes);
    list.status = signature::describe(result, signature::Subject::List);
    list.read = std::move(read);
    list.shape = shape;
    return list;
}

SignatureResult cannotBeChecked(Verdict verdict, std::string detail) {
    SignatureResult result;
    result.verdict = verdict;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

bool signaturesChecked() { return true; }

SignedList checkListSignature(const std::string& listPath, ListToCheck list, const ListSignatureRequest& request) {
    std::optional<std::string> detached = request.signature;
    if (!detached && listPath != "-") detached = signature::signatureBeside(listPath, signature::Signed::List);

    if (!detached && list.shape == ListShape::Plain) {
        if (!request.asked) {
            SignedList plain;
            plain.read = std::move(list.read);
            return plain;
        }
        return said(SignatureResult{}, std::move(list.read), list.shape);  // "the list has no signature"
    }

    // The whole list, once: the same bytes are verified and read.
    Taken taken;
    takeMore(taken, list.read, signature::kMaxSignedTextBytes);
    const std::string name = listPath == "-" ? "standard input" : baseName(listPath);
    if (taken.error) {
        SignatureResult result = cannotBeChecked(
            Verdict::Unreadable, name + " cannot be read: " + std::strerror(static_cast<int>(-taken.error)));
        return said(std::move(result), rest(std::move(taken), std::move(list.read)), list.shape);
    }
    if (!taken.ended) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%.1f MB", static_cast<double>(signature::kMaxSignedTextBytes) / 1e6);
        SignatureResult result =
            cannotBeChecked(Verdict::TooLarge, name + " is more than " + limit + ", far more than any checksum list");
        return said(std::move(result), rest(std::move(taken), std::move(list.read)), list.shape);
    }

    // All of it is at hand: its own lines tell its shape.
    const ListShape shape = shapeOf(taken.bytes);
    signature::VerifyOptions options;
    options.keys.keyrings = request.keyrings;
    SignatureResult result = detached ? signature::verifyDetached(taken.bytes, *detached, options)
                                      : signature::verifyClearSigned(taken.bytes, name, options);
    // What gpgv wrote out as signed must be what is read here, line for
    // line (a detached signature covers every byte read).
    if (result.good() && !detached && !readsTheSame(result.signedText, taken.bytes, shape))
        result.verdict = Verdict::Bad;
    auto bytes = std::make_shared<std::string>(std::move(taken.bytes));
    ListSource read = [bytes, whole = memoryListSource(*bytes)](char* into, std::size_t size) {
        return whole(into, size);
    };
    return said(std::move(result), std::move(read), shape);
}

}  // namespace crcsum
