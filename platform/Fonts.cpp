#include "Fonts.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutes()
{
    // Liberation Sans is metric-compatible with Arial; Open Sans and Noto Sans
    // are the closest free humanist faces to Segoe UI in width and height.
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Segoe UI", QStringList{"Open Sans", "Noto Sans", "DejaVu Sans"});
}
