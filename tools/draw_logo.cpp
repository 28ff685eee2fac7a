// Draws the logo once into data/logo.png, the image the editor shows: drawing it with the font
// machinery at every start-up cost more than the rest of the panel. Run again after a change to
// DrawLogo:  QT_QPA_PLATFORM=offscreen build/bin/sonorak-draw-logo data/logo.png
#include "ui/glyphs.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: sonorak-draw-logo FILE.png\n");
        return 2;
    }
    if (!DrawLogo(kLogoSize).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "sonorak-draw-logo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
