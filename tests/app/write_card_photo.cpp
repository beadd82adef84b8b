// Writes one synthetic photo of an identity card on a desk as a PNG file, for the runs of the
// real program that import it through the file dialog.
// Usage: write_card_photo OUT.png
#include <QCoreApplication>
#include <cstdio>

#include "synthetic/card_photos.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_card_photo OUT.png\n");
        return 2;
    }
    plenvor::synthetic::PhotoRequest request;
    request.seed = 7;
    request.size = QSize(2400, 1800);
    request.surface = plenvor::synthetic::Surface::wood;
    request.dark_card = false;
    request.jpeg_quality = 0;
    const plenvor::synthetic::CardPhoto photo = plenvor::synthetic::make_card_photo(request);
    if (!photo.image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "write_card_photo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", qPrintable(photo.describe()));
    return 0;
}
