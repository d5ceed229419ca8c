// SPDX-License-Identifier: AGPL-3.0-or-later
#include "export/exporter.h"

#include "common/worker.h"
#include "astro/calculation.h"
#include "export/calendarfile.h"
#include "export/moonevents.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThreadPool>

namespace ical {

// Turns an export request into a calendar file. exportRange checks the request on the caller's
// thread and turns any problem into one user-facing sentence through refuse(). Otherwise it starts
// a task that computes the events with its own Calculation, builds the iCalendar bytes and saves
// them. The task hands its result back to this object's thread through done(). m_busy allows only
// one export at a time, and m_stop is the one flag the task shares with this object. The assert
// keeps Kind equal to EventKind, so the QML int can be masked and cast without mapping.
static_assert(int(Exporter::Phases) == int(EventKind::Phases) &&
                  int(Exporter::Void) == int(EventKind::Void) &&
                  int(Exporter::Ingress) == int(EventKind::Ingress) &&
                  int(Exporter::Days) == int(EventKind::Days),
              "QML's kind numbers are the exporter's flags");

Exporter::Exporter(QObject* parent) : QObject(parent)
{
    quillaret::stopOnQuit(this, m_tasks, m_stop);
}

Exporter::~Exporter()
{
    // The running task captures this and reads m_stop, so the destructor must not return while it
    // runs.
    quillaret::stopAndWait(m_tasks, m_stop);
}

void Exporter::setCalculation(astro::Calculation* calculation)
{
    if (m_calculation == calculation) {
        return;
    }
    m_calculation = calculation;
    emit calculationChanged(calculation);
}

void Exporter::setPlaceName(const QString& name)
{
    if (m_placeName == name) {
        return;
    }
    m_placeName = name;
    emit placeNameChanged(name);
}

bool Exporter::exportMonth(const QUrl& file, const QString& day, int kinds)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return refuse(QStringLiteral("No month to export."));
    }
    // Example: "2027-02-14" gives first = 2027-02-01, and last = 2027-03-01 minus one day =
    // 2027-02-28.
    const QDate first(date.year(), date.month(), 1);
    return exportRange(file, first.toString(Qt::ISODate),
                       first.addMonths(1).addDays(-1).toString(Qt::ISODate), kinds);
}

bool Exporter::exportRange(const QUrl& file, const QString& fromText, const QString& toText,
                           int kinds)
{
    if (m_busy) {
        return refuse(QStringLiteral("An export is already running."));
    }
    // A file URL gives its local path and a scheme-less URL its plain path. Any other scheme
    // leaves the path empty and is refused below.
    const QString path = file.isLocalFile() ? file.toLocalFile()
                                            : (file.scheme().isEmpty() ? file.path() : QString());
    if (path.isEmpty()) {
        return refuse(QStringLiteral("Choose a file on this computer to export to."));
    }
    const QDate from = QDate::fromString(fromText, QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(toText, QStringLiteral("yyyy-MM-dd"));
    const QString problem = rangeProblem(from, to);
    if (!problem.isEmpty()) {
        return refuse(problem);
    }
    // Stray bits are dropped. For example, 0x12 masked with 0xF leaves 0x2, only Void.
    const EventKinds wanted = EventKinds(kinds & AllKinds);
    if (!wanted) {
        return refuse(QStringLiteral("Tick at least one kind of event."));
    }
    if (m_calculation.isNull()) {
        return refuse(QStringLiteral("No place to compute the events for."));
    }

    // Read here, on the caller's thread. The task gets plain copies and never touches the
    // QPointer.
    const QVector3D observer = m_calculation->observerVector();
    Place place;
    place.name = m_placeName;
    place.longitude = double(observer.x());
    place.latitude = double(observer.y());

    // The old error is cleared and the stop flag lowered before the task starts, so an earlier
    // stop cannot cancel this export at once.
    setError(QString());
    setBusy(true);
    m_stop = false;
    m_tasks.start([this, path, from, to, wanted, observer, place] {
        astro::Calculation calculation;
        calculation.setBody(QStringLiteral("moon"));
        calculation.setObserverVector(observer);
        const QVector<MoonEvent> events = collectMoonEvents(calculation, from, to, wanted, m_stop);
        if (m_stop.load()) {
            return; // quitting: a half list must not replace the user's file
        }
        const QByteArray data = writeCalendar(events, place, QDateTime::currentDateTimeUtc());
        QString message;
        const bool ok = saveCalendarFile(path, data, message);
        // Queued, so done() and its signals run on this object's thread, not on the pool's.
        QMetaObject::invokeMethod(
            this, [this, ok, path, message] { done(ok, path, message); }, Qt::QueuedConnection);
    });
    return true;
}

// A refusal still emits finished, with an empty path, so QML can wait on one signal for every
// outcome. busy is not touched.
bool Exporter::refuse(const QString& message)
{
    setError(message);
    emit finished(false, QString(), message);
    return false;
}

void Exporter::done(bool ok, const QString& path, const QString& message)
{
    if (!ok) {
        qDebug() << "calendar export failed:" << message;
    }
    setError(message);
    setBusy(false);
    emit finished(ok, path, message);
}

void Exporter::setBusy(bool busy)
{
    // Notifies only on a real change, as setError does.
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    emit busyChanged(busy);
}

void Exporter::setError(const QString& error)
{
    if (m_error == error) {
        return;
    }
    m_error = error;
    emit errorChanged(error);
}

} // namespace ical
