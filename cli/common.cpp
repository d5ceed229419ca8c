// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/common.h"

#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cli {

void usageError(const QString& message)
{
    QTextStream(stderr) << "quillaret-cli: " << message << '\n';
    std::exit(2);
}

void print(const QString& text)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << text << '\n';
}

void addObserverOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("lon"),
                      QStringLiteral("Observer's longitude in degrees, east positive, -180 to 180 (default 0)."),
                      QStringLiteral("DEG")});
    parser.addOption({QStringLiteral("lat"),
                      QStringLiteral("Observer's latitude in degrees, north positive, -90 to 90 (default 0)."),
                      QStringLiteral("DEG")});
}

QVector3D observerFromOptions(const QCommandLineParser& parser)
{
    double lon = 0.0;
    double lat = 0.0;
    if (parser.isSet(QStringLiteral("lon"))) {
        lon = parseNumber(parser.value(QStringLiteral("lon")), QStringLiteral("--lon"));
        if (lon < -180.0 || lon > 180.0) {
            usageError(QStringLiteral("--lon must lie between -180 and 180, not %1").arg(lon));
        }
    }
    if (parser.isSet(QStringLiteral("lat"))) {
        lat = parseNumber(parser.value(QStringLiteral("lat")), QStringLiteral("--lat"));
        if (lat < -90.0 || lat > 90.0) {
            usageError(QStringLiteral("--lat must lie between -90 and 90, not %1").arg(lat));
        }
    }
    return QVector3D(float(lon), float(lat), 0.0f);
}

void parseOrFail(QCommandLineParser& parser, const QStringList& arguments, int positional)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        print(parser.helpText());
        std::exit(0);
    }
    const QStringList plain = parser.positionalArguments();
    if (plain.size() > positional) {
        usageError(QStringLiteral("unexpected argument '%1'").arg(plain.value(positional)));
    }
    if (plain.size() < positional) {
        usageError(QStringLiteral("missing argument (see --help)"));
    }
}

double parseNumber(const QString& text, const QString& option)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        usageError(QStringLiteral("%1 needs a number of degrees, not '%2'").arg(option, text));
    }
    return v;
}

QDateTime parseLocalDateTime(const QString& text, const QString& option)
{
    for (const QString& format :
         {QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm")}) {
        const QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid()) {
            return t;
        }
    }
    usageError(QStringLiteral("%1 needs a local time as yyyy-MM-ddTHH:mm[:ss], not '%2'")
                   .arg(option, text));
}

} // namespace cli
