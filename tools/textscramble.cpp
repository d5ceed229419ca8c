// SPDX-License-Identifier: AGPL-3.0-or-later
// Turns a plain text document into its ".enc" form, or an ".enc" file back into plain text:
// the scrambling is its own inverse, and it is the very routine the program's loader uses.
#include "text/loader.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillaret-textscramble IN OUT\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    QFile source(in);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(source.errorString()));
        return 1;
    }
    const QByteArray data = source.readAll();
    source.close();

    // Written whole or not at all, so a failed run never leaves half a document behind.
    QSaveFile target(out);
    const QByteArray result = text::Loader::unscramble(data, text::Loader::defaultKey());
    if (!target.open(QIODevice::WriteOnly) || target.write(result) != result.size() ||
        !target.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], qPrintable(target.errorString()));
        return 1;
    }
    return 0;
}
