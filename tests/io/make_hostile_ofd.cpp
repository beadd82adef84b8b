// Writes the hostile OFD packages into a folder, for measuring the tool on them by hand:
//   make_hostile_ofd DIR && /usr/bin/time -v plenvor-compose invoice -o out.pdf DIR/x.ofd
#include <QDir>
#include <QFile>
#include <cstdio>

#include "ofd_hostile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_ofd DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    for (const plenvor::test::HostileOfd& c : plenvor::test::hostile_ofds()) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(c.name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(c.zip) != c.zip.size()) {
            std::fprintf(stderr, "cannot write %s\n", c.name);
            return 1;
        }
        std::printf("%s\t%lld bytes\n", c.name, static_cast<long long>(c.zip.size()));
    }
    return 0;
}
