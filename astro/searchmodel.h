// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "astro/calculation.h"
#include "common/tasktracker.h"

#include <QDateTime>
#include <mutex>
#include <QObject>
#include <QPointer>

#include <atomic>

namespace astro {

class Ephemeris;

// Finds the next days whose 00:00 Moon is in a wanted lunar day and/or sign, one result
// after the other, each within a budget of ten seconds. A search always ends with exactly
// the number of results asked for: a slot that finds nothing in its budget, or that lies past
// the ephemeris's range, is reported as a timeout (past the range its record is empty).
class SearchModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(astro::Calculation* calculation READ calculation WRITE setCalculation NOTIFY
                   calculationChanged)
    // From a search asked for until the last one asked for has reported all its results.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit SearchModel(QObject* parent = nullptr);
    ~SearchModel() override;

    Calculation* calculation() const;
    void setCalculation(Calculation* calculation);

    bool busy() const { return m_pending > 0; }

    Q_INVOKABLE void search(const QDateTime& from, int lunarDay, int zodiac, int results);

    // Time allowed per result before it is reported as a timeout (ten seconds; tests shorten it).
    void setBudget(qint64 milliseconds) { m_budgetMs = milliseconds; }

signals:
    void calculationChanged(Calculation* calculation);
    void searchResult(Ephemeris* entry, bool timeout);
    void busyChanged(bool busy);

private:
    void searchAsync(const QDateTime& from, int lunarDay, int zodiac, int results);
    void deliver(Ephemeris* record, bool timeout);

    void searchEnded(); // on the GUI thread

    int m_pending = 0; // searches asked for and not ended; GUI thread only
    mutable std::mutex m_stateMutex; // the calculation pointer
    QPointer<Calculation> m_calculation;
    std::atomic<bool> m_stop{false}; // quit or destruction
    std::atomic<qint64> m_budgetMs{10000};
    quillaret::TaskTracker m_tasks;
    // One search at a time, in the order asked, so their results do not interleave.
    quillaret::SerialQueue m_queue{m_tasks};
};

} // namespace astro
