#include "platform/services/Fonts.h"

// Qt lists the Windows fonts itself when its font database is first used,
// which is quick; there is no configuration to read ahead.
void readSystemFontConfiguration() {}
