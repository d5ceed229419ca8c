// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>

namespace astro {

// Body numbers equal the ephemeris library's, so they are passed to it unchanged.
class Planet
{
    // A value type with meta-object data, so QML and the meta-type system can read `value` without
    // a QObject; any int is held as given, with no range check.
    Q_GADGET
    Q_PROPERTY(int value READ value CONSTANT)
public:
    // The numbers run without gaps from 0 to 22, so a loop over `0 <= i < LAST` visits every body
    // once; LAST is one past the final body, not a body itself.
    enum Index {
        SUN = 0,
        MOON = 1,
        MERCURY = 2,
        VENUS = 3,
        MARS = 4,
        JUPITER = 5,
        SATURN = 6,
        URANUS = 7,
        NEPTUNE = 8,
        PLUTO = 9,
        MEAN_NODE = 10,
        TRUE_NODE = 11,
        MEAN_APOG = 12,
        OSCU_APOG = 13,
        EARTH = 14,
        CHIRON = 15,
        PHOLUS = 16,
        CERES = 17,
        PALLAS = 18,
        JUNO = 19,
        VESTA = 20,
        INTP_APOG = 21,
        INTP_PERG = 22,
        LAST = 23
    };
    Q_ENUM(Index)

    Planet() = default;
    // Explicit, so a stray int never silently turns into a Planet where one is expected.
    explicit Planet(int value) : m_value(value) {}
    int value() const { return m_value; }
    bool operator==(const Planet& o) const { return m_value == o.m_value; }
    bool operator!=(const Planet& o) const { return !(*this == o); }

private:
    // A default-built Planet is SUN, since SUN is 0.
    int m_value = 0;
};

class CalculationMethod
{
    Q_GADGET
    Q_PROPERTY(int value READ value CONSTANT)
public:
    // Exposed through Q_ENUM, so its names are available as strings to the meta-object system and
    // QML.
    enum Index { SWISS = 0, JPL = 1, MOSHIER = 2 };
    Q_ENUM(Index)

    CalculationMethod() = default;
    // Left implicit so an Index value or an int passes wherever a CalculationMethod is taken;
    // nothing checks that it is one of the three.
    CalculationMethod(int value) : m_value(value) {} // NOLINT: converts from the enum
    int value() const { return m_value; }
    bool operator==(const CalculationMethod& o) const { return m_value == o.m_value; }
    bool operator!=(const CalculationMethod& o) const { return !(*this == o); }

private:
    // A default-built method is SWISS.
    int m_value = SWISS;
};

// An observer (longitude, latitude, height in metres) or a computed position
// (ecliptic longitude, latitude, distance in AU): the same three numbers.
class Position
{
    Q_GADGET
    Q_PROPERTY(double x READ x CONSTANT)
    Q_PROPERTY(double y READ y CONSTANT)
    Q_PROPERTY(double z READ z CONSTANT)
    Q_PROPERTY(double longitude READ longitude CONSTANT)
    Q_PROPERTY(double latitude READ latitude CONSTANT)
    Q_PROPERTY(double altitude READ altitude CONSTANT)
public:
    Position() = default;
    // The meaning of the three numbers depends on the caller; nothing here checks their ranges.
    Position(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    // The three named getters alias x, y and z, so altitude is z even when z holds a distance.
    double longitude() const { return m_x; }
    double latitude() const { return m_y; }
    double altitude() const { return m_z; }

    // Exact floating-point equality with no tolerance: two positions that differ by rounding
    // compare unequal, and any NaN component makes the comparison false.
    bool operator==(const Position& o) const { return m_x == o.m_x && m_y == o.m_y && m_z == o.m_z; }
    bool operator!=(const Position& o) const { return !(*this == o); }

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

class Phenomena
{
    Q_GADGET
    Q_PROPERTY(double illumination READ illumination CONSTANT)
    Q_PROPERTY(double diameter READ diameter CONSTANT)
    Q_PROPERTY(double magnitude READ magnitude CONSTANT)
public:
    Phenomena() = default;
    Phenomena(double illumination, double diameter, double magnitude)
        : m_illumination(illumination), m_diameter(diameter), m_magnitude(magnitude)
    {
    }

    double illumination() const { return m_illumination; }
    double diameter() const { return m_diameter; }
    double magnitude() const { return m_magnitude; }

private:
    double m_illumination = 0.0;
    double m_diameter = 0.0;
    double m_magnitude = 0.0;
};

// The Moon's void-of-course period before one sign change; zodiac -1 means none.
class VoidOfCourse
{
    Q_GADGET
    Q_PROPERTY(QDateTime start READ start CONSTANT)
    Q_PROPERTY(QDateTime end READ end CONSTANT)
    Q_PROPERTY(int zodiac READ zodiac CONSTANT)
public:
    // The default holds two invalid QDateTimes and zodiac -1, the "none" case.
    VoidOfCourse() = default;
    VoidOfCourse(const QDateTime& start, const QDateTime& end, int zodiac)
        : m_start(start), m_end(end), m_zodiac(zodiac)
    {
    }

    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }
    int zodiac() const { return m_zodiac; }

private:
    QDateTime m_start;
    QDateTime m_end;
    int m_zodiac = -1;
};

} // namespace astro

// Declaring these types lets them be stored in a QVariant and passed through the meta-type system.
Q_DECLARE_METATYPE(astro::Planet)
Q_DECLARE_METATYPE(astro::CalculationMethod)
Q_DECLARE_METATYPE(astro::Position)
Q_DECLARE_METATYPE(astro::Phenomena)
Q_DECLARE_METATYPE(astro::VoidOfCourse)
