// SPDX-License-Identifier: AGPL-3.0-or-later
// The location record as QML reads it, and the list a name search hands out.
#include "geo/location.h"
#include "geo/locationlist.h"
#include "geo/object.h"

#include <QMetaProperty>
#include <QtTest>

namespace {

// What QML sees: the record's properties through its meta-object.
QVariant gadgetProperty(const geo::Location& location, const char* name)
{
    // Location is a gadget, so QML reaches its values through the static meta-object and
    // readOnGadget rather than through a QObject. A name the meta-object lacks gives index -1 and
    // an invalid QVariant, which converts to 0 or an empty string.
    const QMetaObject& meta = geo::Location::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    return index < 0 ? QVariant() : meta.property(index).readOnGadget(&location);
}

} // namespace

class TestLocation : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test function; the checks on the names "Location" and
    // "geo::Location" and the QVariant round trips below rely on what it registers.
    void initTestCase() { geo::Object::registerMetaTypes(); }
    void properties_data();
    void properties();
    void readOnly();
    void displayName_data();
    void displayName();
    void metaTypeNames();
    void listAt_data();
    void listAt();
};

void TestLocation::properties_data()
{
    QTest::addColumn<geo::Location>("location");
    QTest::addColumn<QVector3D>("vector");
    // The default record is all zeros and empty strings, so its vector is the origin.
    QTest::newRow("default") << geo::Location() << QVector3D(0, 0, 0);
    // Single precision, exactly as the window hands the observer to the calculation.
    QTest::newRow("Berlin") << geo::Location(13.4, 52.5, "Berlin", "State of Berlin", "Germany")
                            << QVector3D(13.4f, 52.5f, 0);
    // The constructor keeps coordinates outside -180..180 and -90..90 as given; the record itself
    // does no range checking.
    QTest::newRow("beyond the usual ranges")
        << geo::Location(200, -95, "Custom city") << QVector3D(200, -95, 0);
}

void TestLocation::properties()
{
    QFETCH(geo::Location, location);
    QFETCH(QVector3D, vector);
    QCOMPARE(gadgetProperty(location, "longitude").toDouble(), location.longitude());
    QCOMPARE(gadgetProperty(location, "latitude").toDouble(), location.latitude());
    QCOMPARE(gadgetProperty(location, "name").toString(), location.name());
    QCOMPARE(gadgetProperty(location, "region").toString(), location.region());
    QCOMPARE(gadgetProperty(location, "country").toString(), location.country());
    // The vector carries longitude as x and latitude as y, both narrowed to float, and z is always
    // 0.
    const QVector3D actual = gadgetProperty(location, "vector").value<QVector3D>();
    QCOMPARE(actual.x(), vector.x());
    QCOMPARE(actual.y(), vector.y());
    QCOMPARE(actual.z(), 0.0f);
    // The vector is compared with the longitude cast to float, because 13.4 as a double and 13.4f
    // differ.
    QCOMPARE(location.vector().x(), float(location.longitude()));
}

void TestLocation::readOnly()
{
    const QMetaObject& meta = geo::Location::staticMetaObject;
    // Eight properties: the six read in properties plus displayName and shortName. Adding one
    // without updating this count fails the test.
    QCOMPARE(meta.propertyCount(), 8);
    for (int i = 0; i < meta.propertyCount(); ++i) {
        // The property's name is the failure message, so a writable property is named in the
        // output.
        QVERIFY2(!meta.property(i).isWritable(), meta.property(i).name());
    }
    const geo::Location empty;
    QCOMPARE(empty.longitude(), 0.0);
    QVERIFY(empty.name().isEmpty() && empty.region().isEmpty() && empty.country().isEmpty());
}

void TestLocation::displayName_data()
{
    QTest::addColumn<geo::Location>("location");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shortName");
    // Non-empty parts are joined with ", "; the short form drops the region, so "Berlin, Berlin,
    // Germany" becomes "Berlin, Germany".
    QTest::newRow("name, region, country") << geo::Location(0, 0, "Berlin", "Berlin", "Germany")
                                           << "Berlin, Berlin, Germany" << "Berlin, Germany";
    // An empty region is skipped rather than leaving ", ," between the name and the country.
    QTest::newRow("empty region") << geo::Location(0, 0, "Vaduz", "", "Liechtenstein")
                                  << "Vaduz, Liechtenstein" << "Vaduz, Liechtenstein";
    QTest::newRow("empty region and country")
        << geo::Location(5, 6, "Custom city") << "Custom city" << "Custom city";
    // The zone's point a first start shows until the database names the city.
    QTest::newRow("no name") << geo::Location(13.4, 52.5) << "" << "";
    QTest::newRow("the empty record") << geo::Location() << "" << "";
}

void TestLocation::displayName()
{
    QFETCH(geo::Location, location);
    QFETCH(QString, expected);
    QFETCH(QString, shortName);
    QCOMPARE(location.displayName(), expected);
    QCOMPARE(gadgetProperty(location, "displayName").toString(), expected);
    QCOMPARE(location.shortName(), shortName);
    QCOMPARE(gadgetProperty(location, "shortName").toString(), shortName);
}

void TestLocation::metaTypeNames()
{
    // Signals and properties name it "Location"; both names are one type.
    const int id = qMetaTypeId<geo::Location>();
    // Both the short and the qualified name resolve to the same id, so a signal or property
    // declared with either one carries the same type.
    QCOMPARE(QMetaType::type("Location"), id);
    QCOMPARE(QMetaType::type("geo::Location"), id);
    const geo::Location berlin(13.4, 52.5, "Berlin");
    // The round trip through QVariant compares records with operator==, which must hold for a
    // copy.
    QCOMPARE(QVariant::fromValue(berlin).value<geo::Location>(), berlin);
}

void TestLocation::listAt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << 0 << "A";
    QTest::newRow("last") << 1 << "B";
    // Any index outside 0..length-1, negative or past the end, gives an empty default record
    // instead of failing.
    QTest::newRow("negative") << -1 << "";
    QTest::newRow("length") << 2 << "";
    QTest::newRow("far beyond") << 1000000 << "";
}

void TestLocation::listAt()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    const geo::LocationList list({geo::Location(1, 2, "A"), geo::Location(3, 4, "B")});
    QCOMPARE(list.length(), 2);
    const geo::Location at = list.at(index);
    QCOMPARE(at.name(), name);
    if (name.isEmpty()) {
        // Out of range, the whole record must equal the default one, not just have an empty name.
        QCOMPARE(at, geo::Location());
    }
    // A default-constructed list has length 0.
    QCOMPARE(geo::LocationList().length(), 0);
}

// A GUI application: the vector is a Qt GUI type, whose values only that library handles.
QTEST_MAIN(TestLocation)
#include "tst_location.moc"
