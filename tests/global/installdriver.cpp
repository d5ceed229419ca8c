// SPDX-License-Identifier: AGPL-3.0-or-later
// installdriver PACKAGE BIN_DIR: installs PACKAGE over the installation whose programs lie in
// BIN_DIR, as the updater does, in a process of its own that a test may kill at any step.
#include "global/platform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: installdriver PACKAGE BIN_DIR\n");
        return 2;
    }
    QString error;
    if (!global::platform::installUpdate(QString::fromLocal8Bit(argv[1]),
                                         QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
