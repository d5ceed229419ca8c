// SPDX-License-Identifier: AGPL-3.0-or-later
// The iCalendar writer's text rules, and the range and kind parsing the CLI and the window share.
#include "export/calendarfile.h"
#include "export/icswriter.h"
#include "export/moonevents.h"

#include <QtTest>

// Most slots call the writer's static helpers directly. Only stamps builds a calendar header, and
// only uidsUnique writes whole events.
class TestIcsWriter : public QObject
{
    Q_OBJECT

private slots:
    void escapeText_data();
    void escapeText();
    void fold_data();
    void fold();
    void stamps();
    void kinds_data();
    void kinds();
    void range_data();
    void range();
    void uidsUnique();
};

// Backslashes are escaped before commas and semicolons, so the backslashes added for those are not
// doubled again: C:\moon, 1 becomes C:\\moon\, 1.
void TestIcsWriter::escapeText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Full Moon"
                           << "Full Moon";
    QTest::newRow("comma") << "Zürich, Switzerland"
                           << "Zürich\\, Switzerland";
    QTest::newRow("semicolon") << "a;b"
                               << "a\\;b";
    QTest::newRow("backslash first") << "C:\\moon, 1"
                                     << "C:\\\\moon\\, 1";
    QTest::newRow("line feed") << "one\ntwo"
                               << "one\\ntwo";
    // A CR LF pair becomes one \n, not two.
    QTest::newRow("CRLF is one break") << "one\r\ntwo"
                                       << "one\\ntwo";
    QTest::newRow("lone CR") << "one\rtwo"
                             << "one\\ntwo";
    QTest::newRow("tab kept") << "a\tb"
                              << "a\tb";
    // The literal is split so that "b" is not read as a further hex digit of the \x7f escape.
    QTest::newRow("controls dropped") << QString::fromUtf8("a\x01\x1f\x7f"
                                                           "b")
                                      << "ab";
    // Colons and double quotes need no escaping in a text value.
    QTest::newRow("colon and quote kept") << "12:00 \"x\""
                                          << "12:00 \"x\"";
}

void TestIcsWriter::escapeText()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ical::IcsWriter::escapeText(input), expected);
}

// Lines are folded at 75 octets and never inside a UTF-8 sequence. Each continuation begins with
// one space, which counts toward its 75.
void TestIcsWriter::fold_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray a74(74, 'a');
    const QByteArray a75(75, 'a');
    QTest::newRow("short") << QByteArray("VERSION:2.0") << QByteArrayList{"VERSION:2.0"};
    QTest::newRow("exactly 75") << a75 << QByteArrayList{a75};
    // 76 octets: the last one moves to a continuation line.
    QTest::newRow("76 ascii") << a75 + "b" << QByteArrayList{a75, " b"};
    // The continuation's leading space counts: 74 octets of content after it.
    QTest::newRow("two folds") << a75 + a74 + "cd" << QByteArrayList{a75, " " + a74, " cd"};
    // "ü" is two octets; at octets 75-76 it would be cut in half, so it moves down whole.
    QTest::newRow("2-octet char across the edge")
        << a74 + QByteArray("\xc3\xbc") + "x" << QByteArrayList{a74, " \xc3\xbcx"};
    // 73 + 2 = 75 octets, so the character ends exactly on the edge and stays on the first line.
    QTest::newRow("2-octet char ending on the edge")
        << QByteArray(73, 'a') + QByteArray("\xc3\xbc") + "x"
        << QByteArrayList{QByteArray(73, 'a') + "\xc3\xbc", " x"};
    // "♉" is three octets.
    QTest::newRow("3-octet char, one octet over")
        << a74 + QByteArray("\xe2\x99\x89") << QByteArrayList{a74, " \xe2\x99\x89"};
    // 73 + 3 = 76 octets. The whole character moves down and leaves a first line of 73.
    QTest::newRow("3-octet char, two octets over")
        << QByteArray(73, 'a') + QByteArray("\xe2\x99\x89")
        << QByteArrayList{QByteArray(73, 'a'), " \xe2\x99\x89"};
    // A four-octet emoji (U+1F315) astride the edge.
    QTest::newRow("4-octet char") << QByteArray(72, 'a') + QByteArray("\xf0\x9f\x8c\x95") + "z"
                                  << QByteArrayList{QByteArray(72, 'a'), " \xf0\x9f\x8c\x95z"};
}

// Besides the exact output, two properties are checked for every row. Removing each CR LF that is
// followed by a space restores the input. Every physical line is at most LineOctets long and
// survives a UTF-8 round trip unchanged, which fails when a sequence was cut.
void TestIcsWriter::fold()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);
    const QByteArray folded = ical::IcsWriter::fold(line);
    QCOMPARE(folded, expected.join("\r\n") + "\r\n");
    // Unfolding gives the line back, and every physical line is whole UTF-8 of at most 75 octets.
    QByteArray unfolded = folded.chopped(2);
    unfolded.replace("\r\n ", "");
    QCOMPARE(unfolded, line);
    for (const QByteArray& physical : folded.chopped(2).split('\n')) {
        // Splitting on LF leaves a CR at the end of every line except the last, whose CR LF was
        // already chopped.
        const QByteArray content = physical.endsWith('\r') ? physical.chopped(1) : physical;
        QVERIFY2(content.size() <= ical::IcsWriter::LineOctets, content.constData());
        // A cut sequence decodes to replacement characters, so encoding it again would give
        // different bytes.
        QCOMPARE(QString::fromUtf8(content).toUtf8(), content);
    }
}

// 15:45 at an offset of +7200 seconds (two hours) is 13:45 UTC, written in basic format with a
// trailing Z. A date stamp has no time part.
void TestIcsWriter::stamps()
{
    // A local summer instant in Berlin is written in UTC.
    const QDateTime summer(QDate(2027, 7, 18), QTime(15, 45, 0), Qt::OffsetFromUTC, 7200);
    QCOMPARE(ical::IcsWriter::utcStamp(summer), QStringLiteral("20270718T134500Z"));
    QCOMPARE(ical::IcsWriter::dateStamp(QDate(2027, 1, 5)), QStringLiteral("20270105"));

    ical::IcsWriter writer;
    // The header lines come in a fixed order before the calendar name, and the comma in the name
    // comes out escaped.
    writer.beginCalendar(QStringLiteral("-//Tamvir//Quillaret 3//EN"),
                         QStringLiteral("Moon, here"));
    writer.endCalendar();
    QCOMPARE(writer.data(),
             QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tamvir//Quillaret 3//EN\r\n"
                        "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"
                        "X-WR-CALNAME:Moon\\, here\r\nEND:VCALENDAR\r\n"));
}

// Names are trimmed and matched without regard to case, and repeats are allowed. " Void , PHASES"
// gives 0x3 and "days" gives 0x8. An empty item, such as one after a trailing comma, or an unknown
// name fails the whole parse.
void TestIcsWriter::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kinds");
    QTest::newRow("all") << "phases,void,ingress,days" << true << ical::AllKinds;
    QTest::newRow("spaces and case") << " Void , PHASES" << true << 0x3;
    QTest::newRow("repeated") << "days,days" << true << 0x8;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("trailing comma") << "phases," << false << 0;
    QTest::newRow("unknown") << "phases,eclipses" << false << 0;
}

void TestIcsWriter::kinds()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, kinds);
    ical::EventKinds parsed;
    QCOMPARE(ical::parseKinds(text, parsed), ok);
    // The parsed value is checked only on success; its content after a failure is not relied on.
    if (ok) {
        QCOMPARE(int(parsed), kinds);
    }
}

// The ten-year limit is inclusive: 2027-01-01 to 2036-12-31 passes, and one more day fails. A
// start on 29 February 2028 still allows 2038-02-27. Ranges must end before the year 3000, and the
// start may not come after the end.
void TestIcsWriter::range_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one day") << QDate(2027, 1, 1) << QDate(2027, 1, 1) << true;
    QTest::newRow("ten years to the day") << QDate(2027, 1, 1) << QDate(2036, 12, 31) << true;
    QTest::newRow("one day over ten years") << QDate(2027, 1, 1) << QDate(2037, 1, 1) << false;
    QTest::newRow("29 February start") << QDate(2028, 2, 29) << QDate(2038, 2, 27) << true;
    QTest::newRow("last computable years") << QDate(2990, 1, 1) << QDate(2999, 12, 31) << true;
    QTest::newRow("past the ephemeris") << QDate(2999, 12, 1) << QDate(3000, 1, 1) << false;
    QTest::newRow("backwards") << QDate(2027, 2, 1) << QDate(2027, 1, 31) << false;
    // An invalid start date is refused even though the end is valid.
    QTest::newRow("invalid") << QDate() << QDate(2027, 1, 31) << false;
}

void TestIcsWriter::range()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, accepted);
    // An empty problem text means the range is accepted.
    QCOMPARE(ical::rangeProblem(from, to).isEmpty(), accepted);
}

// Two void periods that begin in the same second (seen in 2994) keep a UID each; the first
// keeps the UID it always had.
void TestIcsWriter::uidsUnique()
{
    // The list holds first, second and first again. The two copies of first are identical, yet the
    // third UID must still differ from the first, and only the first gets the plain eventUid.
    ical::MoonEvent first;
    first.type = ical::MoonEvent::VoidOfCourse;
    first.start = QDateTime(QDate(2994, 5, 1), QTime(10, 0), Qt::UTC);
    first.end = first.start.addSecs(60);
    first.zodiac = 1;
    ical::MoonEvent second = first;
    second.end = first.start.addSecs(7200);
    const ical::Place place{QStringLiteral("Berlin"), 52.52, 13.41};
    const QString text = QString::fromUtf8(ical::writeCalendar(
        {first, second, first}, place, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)));
    QStringList uids;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("UID:"))) {
            uids << line.mid(4);
        }
    }
    // One UID line per event: three events give three UIDs.
    QCOMPARE(uids.size(), 3);
    QCOMPARE(uids.at(0), ical::eventUid(first, place));
    // A set drops duplicates, so a size of 3 means all three UIDs differ.
    QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 3);
}

QTEST_GUILESS_MAIN(TestIcsWriter)
#include "tst_icswriter.moc"
