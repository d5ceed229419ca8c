// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/searchmodel.h"

#include "astro/dayrecord.h"
#include "astro/ephemeris.h"
#include "astro/logging.h"
#include "astro/primitives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QQmlEngine>

#include <memory>

namespace astro {

SearchModel::SearchModel(QObject* parent) : QObject(parent)
{
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_stop = true;
            m_tasks.close();
        });
    }
}

SearchModel::~SearchModel()
{
    m_stop = true;
    m_tasks.closeAndWait();
}

Calculation* SearchModel::calculation() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_calculation.data();
}

void SearchModel::setCalculation(Calculation* calculation)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_calculation == calculation) {
            return;
        }
        m_calculation = calculation;
    }
    emit calculationChanged(calculation);
}

void SearchModel::search(const QDateTime& from, int lunarDay, int zodiac, int results)
{
    if (calculation() == nullptr) {
        qCWarning(lcAstro).noquote()
            << QStringLiteral("[SearchModel::search] no calculation assigned");
        return;
    }
    if (m_pending++ == 0) {
        emit busyChanged(true);
    }
    m_queue.post([this, from, lunarDay, zodiac, results] {
        searchAsync(from, lunarDay, zodiac, results);
        // Queued behind the results, whatever the search reported, so a form waiting for
        // the end is always let go.
        QMetaObject::invokeMethod(this, &SearchModel::searchEnded, Qt::QueuedConnection);
    });
}

void SearchModel::searchEnded()
{
    if (m_pending > 0 && --m_pending == 0) {
        emit busyChanged(false);
    }
}

void SearchModel::deliver(Ephemeris* record, bool timeout)
{
    // QML reads the record on the GUI thread and its collector frees it.
    if (auto* app = QCoreApplication::instance()) {
        record->moveToThread(app->thread());
    }
    QQmlEngine::setObjectOwnership(record, QQmlEngine::JavaScriptOwnership);
    emit searchResult(record, timeout);
}

void SearchModel::searchAsync(const QDateTime& start, int lunarDay, int zodiac, int results)
{
    QPointer<Calculation> pointer;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        pointer = m_calculation;
    }
    if (pointer.isNull() || !start.isValid()) {
        return;
    }
    const LibraryErrorScope errors;
    const Calculation::Lease calculation = Calculation::lease(pointer);
    if (!calculation) {
        return;
    }
    const bool byDay = lunarDay >= 1 && lunarDay <= 30;
    const bool bySign = zodiac >= 0 && zodiac <= 11;

    QDate from = start.date();
    for (int result = 0; result < results; ++result) {
        auto record = std::make_unique<Ephemeris>();
        // Past the ephemeris's range every further slot ends at once, reported as a timeout
        // with no record in it, so the caller always gets the number of slots it asked for.
        if (!isSupportedDate(from)) {
            deliver(record.release(), true);
            continue;
        }
        QDateTime noon(from, QTime(12, 0));
        if (!noon.isValid()) {
            noon = firstInstantFrom(from);
        }
        DayRecorder recorder(*calculation.get(), noon);
        QElapsedTimer stopwatch;
        stopwatch.start();
        bool timeout = false;
        QDate examined = from;
        for (int d = 0;; ++d) {
            if (m_stop.load() || calculation->isStopping()) {
                return;
            }
            examined = from.addDays(d);
            if (!isSupportedDate(examined)) {
                timeout = true; // the ephemeris ends here, and so does the search
                break;
            }
            // Some zones skip midnight: the day then starts at the first instant that exists.
            // A day skipped whole has no Moon of its own and is passed over.
            const QDateTime t = examined.startOfDay();
            if (t.isValid()) {
                recorder.at(t).writeTo(*record);
                bool match = true;
                if (byDay) {
                    match = record->lunarDay() == lunarDay;
                }
                if (bySign) {
                    match = match && record->zodiac() == zodiac;
                }
                if (match) {
                    break;
                }
            }
            if (stopwatch.elapsed() > m_budgetMs.load()) {
                qCWarning(lcAstro).noquote()
                    << QStringLiteral("search took 10 seconds! aborting...");
                timeout = true;
                break;
            }
        }
        from = examined.addDays(1);
        deliver(record.release(), timeout);
    }
}

} // namespace astro
