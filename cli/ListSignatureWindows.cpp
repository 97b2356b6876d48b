#include "cli/ListSignature.h"

// No OpenPGP verifier on Windows: the signature options are refused before
// any list is read, and a list is read as it stands.
namespace crcsum {

bool signaturesChecked() { return false; }

SignedList checkListSignature(const std::string&, ReadFn source, bool, const ListSignatureRequest&) {
    SignedList list;
    list.read = std::move(source);
    return list;
}

}  // namespace crcsum
