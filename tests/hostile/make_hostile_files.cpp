// make_hostile_files DIR: writes every hostile case of the tests into DIR, to run the tool on
// them by hand (for instance under /usr/bin/time -v).
#include <QDir>
#include <QFile>
#include <cstdio>

#include "hostile_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_files DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    using namespace plenvor::hostile;
    for (const auto& group : {unreadable_page_pdfs(), pdf_bombs(), large_images()}) {
        for (const Case& c : group) {
            QFile f(QDir(dir).filePath(QString::fromLatin1(c.name)));
            if (!f.open(QIODevice::WriteOnly) || f.write(c.data) != c.data.size()) return 1;
            std::printf("%s\n", qPrintable(f.fileName()));
        }
    }
    return 0;
}
