// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>

// The QML singleton "Astro": the two time conversions, and the module's registration.
class Astro : public QObject
{
    Q_OBJECT
public:
    explicit Astro(QObject* parent = nullptr);

    Q_INVOKABLE double julianDay(const QDateTime& time) const;
    Q_INVOKABLE QDateTime localTime(double jd) const;

    static void registerTypes();
};
