// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <QtNumeric>

namespace astro {

// The Moon at one instant, as the lunar panel, the calendar and the search show it.
// Immutable once handed out; the derived values are computed on every read.
class Ephemeris : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime time READ time CONSTANT)
    Q_PROPERTY(QDateTime prevNewMoon READ prevNewMoon CONSTANT)
    Q_PROPERTY(QDateTime nextNewMoon READ nextNewMoon CONSTANT)
    Q_PROPERTY(QDateTime prevFirstQuarter READ prevFirstQuarter CONSTANT)
    Q_PROPERTY(QDateTime nextFirstQuarter READ nextFirstQuarter CONSTANT)
    Q_PROPERTY(QDateTime prevFullMoon READ prevFullMoon CONSTANT)
    Q_PROPERTY(QDateTime nextFullMoon READ nextFullMoon CONSTANT)
    Q_PROPERTY(QDateTime prevThirdQuarter READ prevThirdQuarter CONSTANT)
    Q_PROPERTY(QDateTime nextThirdQuarter READ nextThirdQuarter CONSTANT)
    Q_PROPERTY(QDateTime nextRising READ nextRising CONSTANT)
    Q_PROPERTY(QDateTime nextSetting READ nextSetting CONSTANT)
    Q_PROPERTY(QDateTime upperTransit READ upperTransit CONSTANT)
    Q_PROPERTY(QDateTime lowerTransit READ lowerTransit CONSTANT)
    Q_PROPERTY(QDateTime prevMidDay READ prevMidDay CONSTANT)
    Q_PROPERTY(QDateTime nextMidDay READ nextMidDay CONSTANT)
    Q_PROPERTY(QDateTime voidStart READ voidStart CONSTANT)
    Q_PROPERTY(QDateTime voidEnd READ voidEnd CONSTANT)
    Q_PROPERTY(int voidZodiac READ voidZodiac CONSTANT)
    Q_PROPERTY(bool isVoC READ isVoC CONSTANT)
    Q_PROPERTY(double longitude READ longitude CONSTANT)
    Q_PROPERTY(double phase READ phase CONSTANT)
    Q_PROPERTY(double illumination READ illumination CONSTANT)
    Q_PROPERTY(double ayanamsa READ ayanamsa CONSTANT)
    Q_PROPERTY(int zodiac READ zodiac CONSTANT)
    Q_PROPERTY(double zodiacDegrees READ zodiacDegrees CONSTANT)
    Q_PROPERTY(int lunarDay READ lunarDay CONSTANT)
    // Whether the record holds the Moon at an instant; past the ephemeris's range it does not,
    // and then it has no sign (-1), no lunar day (0) and no phase name.
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    // 0 New Moon, 1 Waxing Crescent, 2 First Quarter, ... 7 Waning Crescent; -1 without a phase.
    Q_PROPERTY(int phaseIndex READ phaseIndex CONSTANT)
    Q_PROPERTY(QString phaseName READ phaseName CONSTANT)
    // Degrees: the position angle of the bright limb's midpoint (from north through east),
    // the parallactic angle, and the bright limb's angle from the observer's zenith (their
    // difference). Not a number where the record was not computed with them.
    Q_PROPERTY(double brightLimbAngle READ brightLimbAngle CONSTANT)
    Q_PROPERTY(double parallacticAngle READ parallacticAngle CONSTANT)
    Q_PROPERTY(double zenithBrightLimbAngle READ zenithBrightLimbAngle CONSTANT)
public:
    explicit Ephemeris(QObject* parent = nullptr);

    QDateTime time() const { return m_time; }
    QDateTime prevNewMoon() const { return m_prevNewMoon; }
    QDateTime nextNewMoon() const { return m_nextNewMoon; }
    QDateTime prevFirstQuarter() const { return m_prevFirstQuarter; }
    QDateTime nextFirstQuarter() const { return m_nextFirstQuarter; }
    QDateTime prevFullMoon() const { return m_prevFullMoon; }
    QDateTime nextFullMoon() const { return m_nextFullMoon; }
    QDateTime prevThirdQuarter() const { return m_prevThirdQuarter; }
    QDateTime nextThirdQuarter() const { return m_nextThirdQuarter; }
    QDateTime nextRising() const { return m_nextRising; }
    QDateTime nextSetting() const { return m_nextSetting; }
    QDateTime upperTransit() const { return m_upperTransit; }
    QDateTime lowerTransit() const { return m_lowerTransit; }
    QDateTime prevMidDay() const { return m_prevMidDay; }
    QDateTime nextMidDay() const { return m_nextMidDay; }
    QDateTime voidStart() const { return m_voidStart; }
    QDateTime voidEnd() const { return m_voidEnd; }
    int voidZodiac() const { return m_voidZodiac; }
    bool isVoC() const;
    double longitude() const { return m_longitude; }
    double phase() const { return m_phase; }
    double illumination() const { return m_illumination; }
    double ayanamsa() const { return m_ayanamsa; }
    int zodiac() const;
    double zodiacDegrees() const;
    int lunarDay() const;
    bool isValid() const { return m_time.isValid(); }
    int phaseIndex() const;
    QString phaseName() const;
    double brightLimbAngle() const { return m_brightLimbAngle; }
    double parallacticAngle() const { return m_parallacticAngle; }
    double zenithBrightLimbAngle() const;
    // The number of the request that produced it (Calculation::fullEphemeris); bookkeeping,
    // not a value of the Moon, so no property.
    qulonglong request() const { return m_request; }

    void setTime(const QDateTime& v) { m_time = toSecond(v); }
    void setPrevNewMoon(const QDateTime& v) { m_prevNewMoon = toSecond(v); }
    void setNextNewMoon(const QDateTime& v) { m_nextNewMoon = toSecond(v); }
    void setPrevFirstQuarter(const QDateTime& v) { m_prevFirstQuarter = toSecond(v); }
    void setNextFirstQuarter(const QDateTime& v) { m_nextFirstQuarter = toSecond(v); }
    void setPrevFullMoon(const QDateTime& v) { m_prevFullMoon = toSecond(v); }
    void setNextFullMoon(const QDateTime& v) { m_nextFullMoon = toSecond(v); }
    void setPrevThirdQuarter(const QDateTime& v) { m_prevThirdQuarter = toSecond(v); }
    void setNextThirdQuarter(const QDateTime& v) { m_nextThirdQuarter = toSecond(v); }
    void setNextRising(const QDateTime& v) { m_nextRising = toSecond(v); }
    void setNextSetting(const QDateTime& v) { m_nextSetting = toSecond(v); }
    void setUpperTransit(const QDateTime& v) { m_upperTransit = toSecond(v); }
    void setLowerTransit(const QDateTime& v) { m_lowerTransit = toSecond(v); }
    void setPrevMidDay(const QDateTime& v) { m_prevMidDay = toSecond(v); }
    void setNextMidDay(const QDateTime& v) { m_nextMidDay = toSecond(v); }
    void setVoidStart(const QDateTime& v) { m_voidStart = toSecond(v); }
    void setVoidEnd(const QDateTime& v) { m_voidEnd = toSecond(v); }
    void setVoidZodiac(int v) { m_voidZodiac = v; }
    void setLongitude(double v) { m_longitude = v; }
    void setPhase(double v) { m_phase = v; }
    void setIllumination(double v) { m_illumination = v; }
    void setAyanamsa(double v) { m_ayanamsa = v; }
    void setBrightLimbAngle(double v) { m_brightLimbAngle = v; }
    void setParallacticAngle(double v) { m_parallacticAngle = v; }
    void setRequest(qulonglong v) { m_request = v; }

    // Cut to the whole local minute or second by moving the instant, so the repeated hour at
    // the end of daylight saving keeps its offset. A null date-time stays null. The setters
    // keep whole seconds: a phase instant is known to the second.
    static QDateTime toMinute(const QDateTime& time);
    static QDateTime toSecond(const QDateTime& time);

private:
    QDateTime m_time;
    QDateTime m_prevNewMoon;
    QDateTime m_nextNewMoon;
    QDateTime m_prevFirstQuarter;
    QDateTime m_nextFirstQuarter;
    QDateTime m_prevFullMoon;
    QDateTime m_nextFullMoon;
    QDateTime m_prevThirdQuarter;
    QDateTime m_nextThirdQuarter;
    QDateTime m_nextRising;
    QDateTime m_nextSetting;
    QDateTime m_upperTransit;
    QDateTime m_lowerTransit;
    QDateTime m_prevMidDay;
    QDateTime m_nextMidDay;
    QDateTime m_voidStart;
    QDateTime m_voidEnd;
    int m_voidZodiac = -1;
    double m_longitude = 0.0; // QML reads the sign of the empty record before any result
    double m_phase = -1.0;
    double m_illumination = -1.0;
    double m_ayanamsa = -1.0;
    double m_brightLimbAngle = qQNaN();
    double m_parallacticAngle = qQNaN();
    qulonglong m_request = 0;
};

} // namespace astro
