// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/version.h"

#include <limits>

namespace global {

QString version_string(int version)
{
    // 10203 gives "1.2.3": the division and remainders split the number back into its three parts.
    return QStringLiteral("%1.%2.%3")
        .arg(version / 10000)
        .arg((version / 100) % 100)
        .arg(version % 100);
}

bool version_valid(int version)
{
    // Minor and patch cannot reach 100 after the division and remainders, so only the major part
    // needs a bound: 9999999 (999.99.99) is valid and 10000000 is not.
    return version > 0 && version / 10000 < 1000;
}

int version_number(const QString& version)
{
    // Returns qint64 so that the sums below are worked out in 64 bits. A part that toInt()
    // rejects, including one too large for an int, counts as 0.
    const auto part = [](const QStringRef& text) -> qint64 {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        return ok ? value : 0;
    };

    const int first = version.indexOf(QLatin1Char('.'));
    const int second = first < 0 ? -1 : version.indexOf(QLatin1Char('.'), first + 1);
    const QStringRef major = first < 0 ? version.midRef(0) : version.leftRef(first);
    const QStringRef minor = first < 0    ? QStringRef()
                             : second < 0 ? version.midRef(first + 1)
                                          : version.midRef(first + 1, second - first - 1);
    const QStringRef patch = second < 0 ? QStringRef() : version.midRef(second + 1);

    // Worked out wide: a server's "999999.0.0" must not overflow.
    const qint64 number = part(major) * 10000 + part(minor) * 100 + part(patch);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

} // namespace global
