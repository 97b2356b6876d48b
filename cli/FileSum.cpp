/*
 * Reads descriptor 0 for exactly "-"; "./-" goes to checksumPath as a path.
 */
#include "cli/FileSum.h"

namespace crcsum {

Outcome checksumOperand(const std::string& operand, Wanted wanted, Reading reading) {
    if (operand == "-") return checksumOpen(kStandardInput, wanted, reading);
    return checksumPath(operand, wanted, reading);
}

}  // namespace crcsum
