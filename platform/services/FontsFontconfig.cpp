#include "platform/services/Fonts.h"

#include <fontconfig/fontconfig.h>

// Qt's font database on Linux asks fontconfig, whose first call parses every
// configuration file and maps the font cache. Doing that call now makes
// Qt's own (it calls FcInit too) find the configuration ready. A failure is
// left for Qt to meet and handle as it would without this.
void readSystemFontConfiguration()
{
    (void)FcInit();
}
