#pragma once

#include "app/AppSetup.h"

// The host is set up once for the whole test program, before the first
// window of any test loads.
inline void setUpHostOnce()
{
    static bool hostReady = false;
    if (!hostReady) {
        setUpHost();
        hostReady = true;
    }
}
