// SPDX-License-Identifier: AGPL-3.0-or-later
// The command line outputs committed under tests/data/, compared field by field, so a change
// in any computed value shows up as the field that moved.
#include "tests/common/testzone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

QString dataDir()
{
    // This directory holds golden.json and one expected-output file per case.
    return qEnvironmentVariable("QUILLARET_TEST_DATA");
}

// Appends a line per differing leaf: its path, the expected and the actual value.
void compare(const QJsonValue& expected, const QJsonValue& actual, const QString& path,
             QStringList& differences)
{
    // A type mismatch is reported once, without descending into children. The types print as their
    // enum numbers.
    if (expected.type() != actual.type()) {
        differences << QStringLiteral("%1: type %2 != %3").arg(path).arg(expected.type()).arg(actual.type());
        return;
    }
    if (expected.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        // Keys come back sorted, so their order in the files is irrelevant. Any added or removed
        // key is reported at this path only.
        if (e.keys() != a.keys()) {
            differences << QStringLiteral("%1: keys differ").arg(path);
            return;
        }
        for (const QString& key : e.keys()) {
            compare(e.value(key), a.value(key), path + QLatin1Char('.') + key, differences);
        }
    } else if (expected.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        if (e.size() != a.size()) {
            // A size mismatch is reported before any element is compared.
            differences << QStringLiteral("%1: %2 elements != %3").arg(path).arg(e.size()).arg(a.size());
            return;
        }
        for (int i = 0; i < e.size(); ++i) {
            compare(e.at(i), a.at(i), QStringLiteral("%1[%2]").arg(path).arg(i), differences);
        }
    } else if (expected.isDouble()) {
        // Allow for the last bits of a different compiler's floating point, nothing more.
        const double e = expected.toDouble();
        const double a = actual.toDouble();
        // The tolerance is relative, with a floor of 1. For e = 0.5 the allowance is 1e-9, while
        // for e = 2e6 it is 2e-3.
        if (std::fabs(e - a) > 1e-9 * std::max(1.0, std::fabs(e))) {
            differences << QStringLiteral("%1: %2 != %3").arg(path).arg(e, 0, 'g', 17).arg(a, 0, 'g', 17);
        }
    } else if (expected != actual) {
        differences << QStringLiteral("%1: %2 != %3")
                           .arg(path, expected.toVariant().toString(), actual.toVariant().toString());
    }
}

} // namespace

class GoldenTest : public QObject
{
    Q_OBJECT
private slots:
    void output_data();
    void output();
};

void GoldenTest::output_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("arguments");
    QFile manifest(dataDir() + QStringLiteral("/golden.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    // The manifest is an array of objects, each with a name, a tz and an args array.
    const QJsonArray cases = QJsonDocument::fromJson(manifest.readAll()).array();
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue& c : cases) {
        const QJsonObject o = c.toObject();
        QStringList arguments;
        for (const QJsonValue& a : o.value("args").toArray()) {
            arguments << a.toString();
        }
        const QString name = o.value("name").toString();
        // The name serves both as the row tag and as the basename of the expected file.
        QTest::newRow(qPrintable(name)) << name << o.value("tz").toString() << arguments;
    }
}

void GoldenTest::output()
{
    QFETCH(QString, name);
    QFETCH(QString, zone);
    QFETCH(QStringList, arguments);
    QFile file(dataDir() + QLatin1Char('/') + name + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonDocument expected = QJsonDocument::fromJson(file.readAll());
    QVERIFY(!expected.isNull());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The zone comes from the case, so each run sees the kept rules of that zone.
    env.insert("TZ", testZoneTz(zone));
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("QUILLARET_CLI"), arguments);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    QJsonParseError error;
    const QJsonDocument actual = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);

    QStringList differences;
    // Either root may be an array or an object. When the two roots differ in kind, the difference
    // shows as a type mismatch at the root.
    compare(expected.isArray() ? QJsonValue(expected.array()) : QJsonValue(expected.object()),
            actual.isArray() ? QJsonValue(actual.array()) : QJsonValue(actual.object()),
            name, differences);
    // Only the first 20 differences are printed.
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 20).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(GoldenTest)
#include "tst_golden.moc"
