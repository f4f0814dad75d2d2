#include "DesignFonts.h"

#include <QFont>

const QString kWindowFontFamily = QStringLiteral("MS Sans Serif");
const QString kCaptionFontFamily = QStringLiteral("Arial");

QStringList designFontStandIns(const QString &designFamily)
{
    // Liberation Sans (and Arimo, its twin) has Arial's advance widths. The window's captions
    // set in it at 8 pt differ from MS Sans Serif 8 pt (its 13 px bitmaps) by 1.7 px on
    // average: closer than any other sans face at hand that keeps within 13 px of height.
    if (designFamily == kWindowFontFamily || designFamily == kCaptionFontFamily)
        return {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
    return {};
}

void mapDesignFonts()
{
    for (const QString &family : {kWindowFontFamily, kCaptionFontFamily}) {
        QFont::removeSubstitutions(family);
        // Tried before the platform's own fallback, which may pick a wider face.
        QFont::insertSubstitutions(family, designFontStandIns(family));
    }
}
