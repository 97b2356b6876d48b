#include "platform/services/EndOnSignal.h"

// A window program on Windows has no console to be interrupted from, and
// the system closes its windows itself when the session ends.

void endOnSignals() {}

bool endRequestedBySignal()
{
    return false;
}

void endAsTheSignalWould() {}
