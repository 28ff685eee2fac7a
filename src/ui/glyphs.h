#pragma once
// Our own drawings: the product logo and the glyphs of the three speed buttons.
#include <QIcon>
#include <QPixmap>

inline const QSize kLogoSize(146, 20);

// A PNG file, read without the image plugins; a null pixmap when it cannot be read.
QPixmap ReadPng(const QString& file);
// The logo as shipped: data/logo.png, drawn once by DrawLogo (tools/draw_logo.cpp).
QPixmap LogoPixmap();
// The logo drawn with the application's font.
QPixmap DrawLogo(const QSize& size);
QIcon DrawNewGlyph();
QIcon DrawOpenGlyph();
QIcon DrawSaveGlyph();
