#pragma once
// Our own drawings: the product logo and the glyphs of the three speed buttons.
#include <QIcon>
#include <QPixmap>

QPixmap DrawLogo(const QSize& size);
QIcon DrawNewGlyph();
QIcon DrawOpenGlyph();
QIcon DrawSaveGlyph();
