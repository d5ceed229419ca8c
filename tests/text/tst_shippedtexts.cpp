// SPDX-License-Identifier: AGPL-3.0-or-later
// The shipped texts: every topic with every subject the texts page can ask for, once.
#include "text/document.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Eight topics; with the 54 subjects they make the 432 pairs checked below (8 × 54).
const QStringList Sections = {QStringLiteral("General"),          QStringLiteral("Mood"),
                              QStringLiteral("Health Nutrition"), QStringLiteral("Hair Care"),
                              QStringLiteral("Business"),         QStringLiteral("Gardening"),
                              QStringLiteral("Wedding"),          QStringLiteral("Born this day")};

// 12 moon signs as "Moon@<sign>", 8 phases, md1 to md30, and 4 elements: 12 + 8 + 30 + 4 = 54,
// which initTestCase checks.
QStringList subjects()
{
    QStringList result;
    for (const char* sign : {"Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo", "Libra",
                             "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"}) {
        result.append(QStringLiteral("Moon@") + QLatin1String(sign));
    }
    result << QStringLiteral("New Moon") << QStringLiteral("Waxing Crescent")
           << QStringLiteral("First Quarter") << QStringLiteral("Waxing Gibbous")
           << QStringLiteral("Full Moon") << QStringLiteral("Waning Gibbous")
           << QStringLiteral("Third Quarter") << QStringLiteral("Waning Crescent");
    for (int day = 1; day <= 30; ++day) {
        result.append(QStringLiteral("md%1").arg(day));
    }
    result << QStringLiteral("Warmth") << QStringLiteral("Coldness") << QStringLiteral("Light")
           << QStringLiteral("Water");
    return result;
}

} // namespace

class TestShipped : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPairHasOneEntry();
    void keyLinesNameOnlyKnownPairs();

private:
    QByteArray m_data;
    // Filled when the object is constructed, so it is ready before initTestCase runs.
    QStringList m_subjects = subjects();
};

void TestShipped::initTestCase()
{
    QFile file(QStringLiteral(QUILLARET_TEXT_DOCUMENT));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    m_data = file.readAll();
    // Fails early if the subject list changes, since the pair counts below depend on it.
    QCOMPARE(m_subjects.size(), 54);
}

void TestShipped::everyPairHasOneEntry()
{
    const text::Document document(m_data);
    QVERIFY(document.isValid());

    // Everything is gathered first, so the count of pairs is reported even when some fail.
    QStringList missing;
    QStringList faults;
    QSet<QString> distinct;
    int found = 0;
    for (const QString& section : Sections) {
        for (const QString& subject : qAsConst(m_subjects)) {
            const QStringList entries = document.getEntries({section, subject});
            const QString pair = section + QLatin1Char(';') + subject;
            // A pair counts as missing when it gets no entry, more than one entry, or only
            // whitespace.
            if (entries.size() != 1 || entries.first().trimmed().isEmpty()) {
                missing.append(pair);
                continue;
            }
            ++found;
            distinct.insert(entries.first());
            // The page adds the headings; an entry is one short paragraph of prose.
            QString prose = entries.first();
            // Tags are stripped before counting, so markup does not add words: "<b>x</b> y" counts
            // 2.
            prose.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            const int words =
                prose.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
            // An entry must have 40 to 120 words and no '#', which would read as a key line inside
            // the text.
            if (words < 40 || words > 120 || prose.contains(QLatin1Char('#'))) {
                faults.append(QStringLiteral("%1 (%2 words)").arg(pair).arg(words));
            }
        }
    }
    // Each topic and each subject tags exactly its own entries, and an entry reached
    // through two pairs shows up as a text counted twice.
    for (const QString& section : Sections) {
        // A query on a single topic must return 54 entries, and a query on a single subject must
        // return 8.
        if (document.getEntries({section}).size() != m_subjects.size()) {
            faults.append(section + QStringLiteral(" tags a different number of entries"));
        }
    }
    for (const QString& subject : qAsConst(m_subjects)) {
        if (document.getEntries({subject}).size() != Sections.size()) {
            faults.append(subject + QStringLiteral(" tags a different number of entries"));
        }
    }
    // found equals the number of distinct texts only when no two pairs share the same text.
    if (distinct.size() != found) {
        faults.append(QStringLiteral("%1 texts serve %2 pairs").arg(distinct.size()).arg(found));
    }

    qInfo().noquote() << QStringLiteral("%1 of 432 pairs").arg(found);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("missing: ") + missing.join(QLatin1String(", "))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String(", "))));
}

void TestShipped::keyLinesNameOnlyKnownPairs()
{
    // Read the key lines directly, so a stray or misspelt key cannot hide behind the parser.
    QSet<QString> seen;
    int keyLines = 0;
    bool previousWasKey = false;
    // The final line break leaves an empty last element, which is not a key and is skipped.
    const QList<QByteArray> lines = m_data.split('\n');
    for (const QByteArray& raw : lines) {
        // Any line beginning with '#' counts as a key line here, so a line like "# x" fails the
        // "### " check below.
        const bool isKey = raw.startsWith('#');
        // Stacked key lines would tag one entry with two pairs.
        QVERIFY2(!(isKey && previousWasKey), raw.constData());
        previousWasKey = isKey;
        if (!isKey) {
            continue;
        }
        ++keyLines;
        const QString line = QString::fromUtf8(raw);
        QVERIFY2(line.startsWith(QLatin1String("### ")), qPrintable(line));
        // mid(4) drops "### ": "### Mood;Full Moon" gives the keys "Mood" and "Full Moon".
        const QStringList keys = line.mid(4).split(QLatin1Char(';'));
        QVERIFY2(keys.size() == 2 && Sections.contains(keys.at(0)) &&
                     m_subjects.contains(keys.at(1)),
                 qPrintable(line));
        // Repeated lines fail here; together with the known-key check and the count of 432, each
        // pair appears exactly once.
        QVERIFY2(!seen.contains(line), qPrintable(line));
        seen.insert(line);
    }
    QCOMPARE(keyLines, 432);
    // The document must end with a line break and contain no carriage returns.
    QVERIFY(m_data.endsWith('\n'));
    QVERIFY(!m_data.contains('\r'));
}

QTEST_GUILESS_MAIN(TestShipped)
#include "tst_shippedtexts.moc"
