/*
 * Supplies the window's small pictures, either painted with QPainter or decoded from a PNG. Each
 * of the three button glyphs starts from the same transparent square and is built in layers, later
 * shapes covering earlier ones. The logo has two routes: LogoPixmap reads the picture built into
 * the program through ReadPng, while DrawLogo paints one of a given size.
 */
#include "glyphs.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The glyphs are drawn at fixed coordinates up to 15, so a new size means new shapes.
constexpr int kGlyph = 16;

QPixmap blankGlyph()
{
    QPixmap pixmap(kGlyph, kGlyph);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap ReadPng(const QString& file)
{
    // Told the format, the reader still loads every image plugin to ask whether it reads PNG
    // better, unless it is told not to look further.
    QFile png(file);
    if (!png.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&png, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap LogoPixmap()
{
    // The static's initialiser runs once, on the first call, before the resource path is opened.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(logo); // a resource of a static library is registered by hand
        return true;
    }();
    (void)loaded;
    return ReadPng(QStringLiteral(":/sonorak/logo.png"));
}

QPixmap DrawLogo(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A square wave fading into a sine: the chip's voice.
    QPainterPath wave;
    const int h = size.height();
    wave.moveTo(0, h * 0.7);
    // Steps are 8 pixels wide: in a logo 20 pixels high, x 0 to 7 lies at y 15 and x 8 to 15 at y
    // 5.
    for (int x = 0; x <= 40; ++x)
        wave.lineTo(x, h / 2.0 + (x / 8 % 2 ? -1 : 1) * h * 0.25);
    for (int x = 40; x <= size.width(); ++x)
        wave.lineTo(x, h / 2.0 + std::sin(x / 4.0) * h * 0.15);
    p.setPen(QPen(QColor(0, 90, 140), 1.5));
    p.drawPath(wave);
    QFont font = QApplication::font(); // already loaded: no second font lookup at start-up
    // Gives 16 pixels for a height of 20; the height must be above 4, as a font size has to be
    // positive.
    font.setPixelSize(h - 4);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(255, 210, 0));
    gradient.setColorAt(1, QColor(255, 80, 40));
    p.setPen(QPen(QBrush(gradient), 1));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, "SONORAK");
    return pixmap;
}

QIcon DrawNewGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    const QPoint page[] = {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}};
    p.drawPolygon(page, 5);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    return QIcon(pixmap);
}

QIcon DrawOpenGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter p(&pixmap);
    p.setPen(QColor(120, 80, 0));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 12, 9);
    p.setBrush(QColor(255, 225, 120));
    // The flap covers most of the back and leans out past its right edge, to x 15 against 13.
    const QPoint flap[] = {{3, 7}, {15, 7}, {13, 13}, {1, 13}};
    p.drawPolygon(flap, 4);
    return QIcon(pixmap);
}

QIcon DrawSaveGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter p(&pixmap);
    p.setPen(QColor(20, 20, 70));
    p.setBrush(QColor(50, 70, 170));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(3, 9, 9, 5);
    return QIcon(pixmap);
}
