// SPDX-License-Identifier: AGPL-3.0-or-later
// Any bytes must parse without reading outside the data, and queries on the result must hold.
#include "text/document.h"
#include "text/loader.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 1 << 20) {
        return 0;
    }
    // The fuzzer's own buffer, without the terminating NUL a copy would add, so ASan sees
    // even a read of one byte past the end.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    const text::Document document(data);
    if (!document.isValid()) {
        std::abort();
    }

    // Queries from the usual keys and from slices of the input itself, which hit keys the
    // input really contains.
    QStringList keys = {QStringLiteral("General"), QString(), QStringLiteral("md1")};
    const QStringList pieces = QString::fromUtf8(data).split(QLatin1Char(';'));
    for (int i = 0; i < pieces.size() && i < 8; ++i) {
        keys.append(pieces.at(i));
    }
    for (int i = 0; i < keys.size(); ++i) {
        const QStringList one = document.getEntries({keys.at(i)});
        const QStringList two = document.getEntries({keys.at(i), keys.at((i + 1) % keys.size())});
        // Adding a key can only narrow the result.
        if (two.size() > one.size()) {
            std::abort();
        }
    }

    const QString key = text::Loader::defaultKey();
    if (text::Loader::unscramble(text::Loader::unscramble(data, key), key) != data) {
        std::abort();
    }
    return 0;
}
