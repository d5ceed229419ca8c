// SPDX-License-Identifier: AGPL-3.0-or-later
// The full record of one instant, computed on the global pool for the lunar panel.
#include "astro/calculation.h"

#include "astro/ephemeris.h"
#include "astro/primitives.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <memory>

namespace astro {

qulonglong Calculation::fullEphemeris(const QDateTime& time)
{
    const qulonglong request = ++m_ephemerisRequests;
    m_ephemerisQueue.post([this, time, request] { fullEphemerisAsync(time, request); }, 0);
    return request;
}

void Calculation::fullEphemerisAsync(const QDateTime& time, qulonglong request)
{
    // Past the ephemeris's range nothing is computed (callers refuse such times first).
    if (!time.isValid() || !isSupportedDate(time.date()) || m_stopping.load()) {
        return;
    }
    const LibraryErrorScope errors;
    emit beginEphemeris();

    auto record = std::make_unique<Ephemeris>();
    const double jd = julianDayFromLocalTime(time);
    const auto phaseAt = [this, jd](double target, unsigned int steps, bool backward) {
        return localTimeFromJulianDayToSecond(lunarPhaseTime(jd, target, steps, backward));
    };

    record->setTime(time);
    record->setRequest(request);
    record->setPrevNewMoon(phaseAt(0.0, 86400, true));
    record->setNextNewMoon(phaseAt(0.0, 86400, false));
    record->setPrevFirstQuarter(phaseAt(0.25, 1440, true));
    record->setNextFirstQuarter(phaseAt(0.25, 1440, false));
    record->setPrevFullMoon(phaseAt(0.5, 1440, true));
    record->setNextFullMoon(phaseAt(0.5, 1440, false));
    record->setPrevThirdQuarter(phaseAt(0.75, 1440, true));
    record->setNextThirdQuarter(phaseAt(0.75, 1440, false));

    record->setNextRising(nextRisingTime(time));
    record->setNextSetting(nextSettingTime(time));
    record->setUpperTransit(upperTransitTime(time));
    record->setLowerTransit(lowerTransitTime(time));

    record->setPrevMidDay(localTimeFromJulianDayToSecond(jd - 1.0));
    record->setNextMidDay(localTimeFromJulianDayToSecond(jd + 1.0));

    // The day and the next, from the first instant of each that exists: some zones skip
    // 00:00, and a zone moving across the date line skips a whole day.
    const QDateTime from = firstInstantFrom(time.date());
    const QDateTime to = firstInstantFrom(time.date().addDays(2));
    QVector<QDateTime> ends;
    const std::atomic<bool> notCancelled{false};
    voidOfCourseEnds(from, to, ends, notCancelled);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Position p;
        computePosition(m_bodyIndex, jd, m_observer, p);
        record->setLongitude(p.longitude());
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Phenomena ph;
        computePhenomena(m_bodyIndex, jd, m_observer, ph);
        record->setIllumination(ph.illumination());
    }
    record->setPhase(phase(jd));
    record->setAyanamsa(ayanamsa(jd));
    double brightLimb = 0.0;
    double parallactic = 0.0;
    if (limbAngles(jd, brightLimb, parallactic)) {
        record->setBrightLimbAngle(brightLimb);
        record->setParallacticAngle(parallactic);
    }

    if (!ends.isEmpty()) {
        const VoidOfCourse v = voidOfCourse(ends.first());
        record->setVoidStart(v.start());
        record->setVoidEnd(v.end());
        record->setVoidZodiac(v.zodiac());
    }

    if (m_stopping.load()) {
        return; // the receiver is going away; the record dies with the unique_ptr
    }
    // QML reads the record on the GUI thread and its collector frees it.
    if (auto* app = QCoreApplication::instance()) {
        record->moveToThread(app->thread());
    }
    QQmlEngine::setObjectOwnership(record.get(), QQmlEngine::JavaScriptOwnership);
    emit ephemerisCalculated(record.release());
}

} // namespace astro
