// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/document.h"

#include <QtTest>

// Each row gives raw bytes, a list of keys and the expected entries in document order; the rows
// show that a query returns only entries tagged with every key, matched without regard to case or
// spaces.
class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    void query_data();
    void query();
    void emptyQuery();
};

namespace {

// The whole literal, embedded NUL bytes included.
template <int N> QByteArray bytes(const char (&s)[N])
{
    // N counts the terminating NUL, so N - 1 keeps every byte of the literal, including the
    // embedded NULs at which a plain const char* constructor would stop.
    return QByteArray(s, N - 1);
}

} // namespace

void TestDocument::query_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // Entry one is tagged General and Mood, two only General, three Mood and General, and four
    // only Mood.
    const QByteArray mixed = bytes("### General;Mood\none\n"
                                   "### General\ntwo\n"
                                   "### Mood;General\nthree\n"
                                   "### Mood\nfour\n");

    // Empty data yields no entries, even for the empty key.
    QTest::newRow("empty data") << QByteArray() << QStringList{QStringLiteral("General")} << none;
    QTest::newRow("empty data, empty key") << QByteArray() << QStringList{QString()} << none;
    // Text before the first key line belongs to no key, not even the empty one.
    QTest::newRow("leading text has no key")
        << bytes("intro\n### a\nbody\n") << QStringList{QString()} << none;
    QTest::newRow("leading text, keyed entry after it")
        << bytes("intro\n### a\nbody\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("body")};
    // Stacked key lines tag the same text with both keys.
    QTest::newRow("two key lines tag one text")
        << bytes("### a\n### b\ntext\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringList{QStringLiteral("text")};
    // Only entries tagged with both keys are returned, "one" and "three", whatever the order of
    // keys on their lines.
    QTest::newRow("General and Mood, in document order")
        << mixed << QStringList{QStringLiteral("General"), QStringLiteral("Mood")}
        << QStringList{QStringLiteral("one"), QStringLiteral("three")};
    // Case is ignored: "general" finds all three General entries.
    QTest::newRow("General alone")
        << mixed << QStringList{QStringLiteral("general")}
        << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    QTest::newRow("unknown key drops everything")
        << mixed << QStringList{QStringLiteral("General"), QStringLiteral("Wedding")} << none;
    // Spaces in the query are dropped and case is ignored, so "  Health   Nutrition " matches
    // HEALTHNUTRITION.
    QTest::newRow("query with spaces matches capitals without space")
        << bytes("### HEALTHNUTRITION\nx\n") << QStringList{QStringLiteral("  Health   Nutrition ")}
        << QStringList{QStringLiteral("x")};
    // Without a closing line break the last byte is dropped: "abc" gives "ab", and the one-byte
    // entry "x" below gives nothing.
    QTest::newRow("no final line break loses the last character")
        << bytes("### a\nabc") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("ab")};
    QTest::newRow("entry of a single last byte is lost")
        << bytes("### a\nx") << QStringList{QStringLiteral("a")} << none;
    // A key line with nothing after it tags no entry, so "b" finds nothing while "a" still finds
    // "x".
    QTest::newRow("trailing key line tags nothing")
        << bytes("### a\nx\n### a;b\n") << QStringList{QStringLiteral("b")} << none;
    QTest::newRow("trailing key line leaves earlier entries")
        << bytes("### a\nx\n### a;b\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("x")};
    // The "#" line ends the entry; the walk then waits for "###" across the line break.
    QTest::newRow("# line inside an entry ends it")
        << bytes("### a\none\n# b\n### c\ntwo\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("one")};
    QTest::newRow("# line: the next ### becomes part of a key")
        << bytes("### a\none\n# b\n### c\ntwo\n") << QStringList{QStringLiteral("#c")}
        << QStringList{QStringLiteral("two")};
    // An entry keeps its inner line breaks and loses only the last one: "\ntext" at the start and
    // "text\n" at the end.
    QTest::newRow("blank line kept at the start of an entry")
        << bytes("### a\n\ntext\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("\ntext")};
    QTest::newRow("blank line before the next key line stays at the end")
        << bytes("### a\ntext\n\n### b\nx\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("text\n")};
    // At the very start "###General" is read as "eneral", while after earlier text it is
    // "General"; no space after ### is needed.
    QTest::newRow("###General at the start loses its first letter")
        << bytes("###General\nx\n") << QStringList{QStringLiteral("eneral")}
        << QStringList{QStringLiteral("x")};
    QTest::newRow("###General at the start is not General")
        << bytes("###General\nx\n") << QStringList{QStringLiteral("General")} << none;
    QTest::newRow("###General after an entry is General")
        << bytes("intro\n###General\nx\n") << QStringList{QStringLiteral("General")}
        << QStringList{QStringLiteral("x")};
    // An empty key between semicolons is a key of its own, found by querying with an empty string.
    QTest::newRow("empty key between two semicolons")
        << bytes("### a;;b\nx\n") << QStringList{QString()} << QStringList{QStringLiteral("x")};
    QTest::newRow("all three keys of a;;b")
        << bytes("### a;;b\nx\n")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}
        << QStringList{QStringLiteral("x")};
    // The keys a, a and A tag the entry once, so "x" is returned once, not three times.
    QTest::newRow("repeated key tags the entry once")
        << bytes("### a;a\n### A\nx\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("x")};
    // A NUL inside an entry ends the whole document: the entry stops at "ab", and key b after it
    // is never read.
    QTest::newRow("NUL in an entry ends the document")
        << bytes("### a\nab\0cd\n### b\ny\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("ab")};
    QTest::newRow("nothing after the NUL is read")
        << bytes("### a\nab\0cd\n### b\ny\n") << QStringList{QStringLiteral("b")} << none;
    // A NUL inside a key line only cuts that key at "b"; the entry after it is still read.
    QTest::newRow("NUL inside a later key cuts the key")
        << bytes("### a;b\0c\nx\n") << QStringList{QStringLiteral("b")}
        << QStringList{QStringLiteral("x")};
    // Bytes are decoded as UTF-8 and case folding goes beyond ASCII: "über" matches ÜBER.
    QTest::newRow("UTF-8 keys and entries")
        << bytes("### \xc3\x9c"
                 "BER\n\xc3\x84rger\n")
        << QStringList{QStringLiteral("über")} << QStringList{QStringLiteral("Ärger")};
    // Key lines ignore the carriage return, but entries keep it: "x\r".
    QTest::newRow("CRLF key line still matches")
        << bytes("### a\r\nx\r\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("x\r")};
    // Markup and a '#' that is not at the start of a line stay in the entry unchanged.
    QTest::newRow("markup is left alone")
        << bytes("### a\n<b>bold</b> # not a key\n") << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("<b>bold</b> # not a key")};
}

void TestDocument::query()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);

    const text::Document document(data);
    QVERIFY(document.isValid());
    QCOMPARE(document.getEntries(keys), expected);
    // Queries leave the document as it was.
    QCOMPARE(document.getEntries(keys), expected);
}

void TestDocument::emptyQuery()
{
    // An empty key list returns no entries, not every entry.
    const text::Document document(QByteArrayLiteral("### a\nx\n"));
    QCOMPARE(document.getEntries({}), QStringList());
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_textdocument.moc"
