// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "astro/calculation.h"
#include "common/tasktracker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>

namespace ical {

// The calendar page's export: computes the events on the global pool with a calculation of
// its own (the window's stays free for the panel and the grid) and writes the file
// atomically. The outcome arrives by finished(); a failure carries a sentence for the user.
class Exporter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(astro::Calculation* calculation READ calculation WRITE setCalculation NOTIFY
                   calculationChanged)
    Q_PROPERTY(QString placeName READ placeName WRITE setPlaceName NOTIFY placeNameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    enum Kind
    {
        Phases = 0x1,
        Void = 0x2,
        Ingress = 0x4,
        Days = 0x8
    };
    Q_ENUM(Kind)

    explicit Exporter(QObject* parent = nullptr);
    ~Exporter() override;

    astro::Calculation* calculation() const { return m_calculation.data(); }
    void setCalculation(astro::Calculation* calculation);
    QString placeName() const { return m_placeName; }
    void setPlaceName(const QString& name);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // Dates as "yyyy-MM-dd" (a QML date would arrive a day early west of UTC); kinds is an
    // or of Kind. Returns false, with error set and finished emitted, when the request is
    // refused at once; otherwise the export runs and finished follows.
    Q_INVOKABLE bool exportRange(const QUrl& file, const QString& from, const QString& to,
                                 int kinds);
    // The same for the whole month holding the day "yyyy-MM-dd".
    Q_INVOKABLE bool exportMonth(const QUrl& file, const QString& day, int kinds);

signals:
    void calculationChanged(astro::Calculation* calculation);
    void placeNameChanged(const QString& placeName);
    void busyChanged(bool busy);
    void errorChanged(const QString& error);
    void finished(bool ok, const QString& path, const QString& error);

private:
    bool refuse(const QString& message);
    void done(bool ok, const QString& path, const QString& message);
    void setBusy(bool busy);
    void setError(const QString& error);

    QPointer<astro::Calculation> m_calculation;
    QString m_placeName;
    bool m_busy = false;
    QString m_error;
    std::atomic<bool> m_stop{false};
    quillaret::TaskTracker m_tasks;
};

} // namespace ical
