// Writes the desktop association files into a share/ folder for installation.
// usage: write_association <share-folder> <installed-program-path> <app-icon.svg> <mime-icon.svg>
#include "desktop/DesktopAssociation.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    // Four arguments plus the program name make 5. A wrong count ends with status 2, unreadable
    // icons with 1.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <share-folder> <program> <app-icon.svg> <mime-icon.svg>\n", argv[0]);
        return 2;
    }
    // A file that cannot be opened comes back as an empty array, just like an empty file, so the
    // one isEmpty() test below covers both and stops before ensureAssociation is called.
    auto readFile = [](const char* path) {
        QFile f(QString::fromLocal8Bit(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray appIcon = readFile(argv[3]);
    const QByteArray mimeIcon = readFile(argv[4]);
    if (appIcon.isEmpty() || mimeIcon.isEmpty()) {
        std::fprintf(stderr, "write_association: cannot read the icons\n");
        return 1;
    }
    const auto files = kestrin::desktop::associationFiles(QString::fromLocal8Bit(argv[2]), appIcon, mimeIcon);
    kestrin::desktop::ensureAssociation(QString::fromLocal8Bit(argv[1]), files, kestrin::desktop::CacheRefresh::None);
    return 0;
}
