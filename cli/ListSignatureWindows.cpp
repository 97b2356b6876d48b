#include "cli/ListSignature.h"

// No OpenPGP verifier on Windows: the signature options are refused before
// any list is read, and a list is read in its shape with nothing said.
namespace crcsum {

bool signaturesChecked() { return false; }

SignedList checkListSignature(const std::string&, ListToCheck list, const ListSignatureRequest&) {
    SignedList signedList;
    signedList.read = std::move(list.read);
    signedList.shape = list.shape;
    return signedList;
}

}  // namespace crcsum
