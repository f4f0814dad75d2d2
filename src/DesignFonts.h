// The window's two design fonts and the installed faces that stand in for them where they
// are missing: faces with the same advance widths, so every caption keeps its design place.
#pragma once

#include <QString>
#include <QStringList>

// The window font ("MS Sans Serif", 8 pt) and the small bold caption font ("Arial", 7 pt).
extern const QString kWindowFontFamily;
extern const QString kCaptionFontFamily;

// The faces tried, in order, when a design family is not installed itself.
QStringList designFontStandIns(const QString &designFamily);

// Makes the stand-ins the application's substitutes for the design families, replacing
// whatever was registered before. Call once the application object exists.
void mapDesignFonts();
