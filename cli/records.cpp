// SPDX-License-Identifier: AGPL-3.0-or-later
#include "cli/records.h"

#include "astro/ephemeris.h"
#include "astro/types.h"
#include "cli/json.h"

#include <QMetaProperty>

void writeEphemerisFields(JsonWriter& json, const astro::Ephemeris& record)
{
    // A record without an instant (a cell past the ephemeris's range) has no values at all;
    // its numbers are only the defaults it was made with.
    const bool empty = !record.time().isValid();
    // Walking the meta-object keeps the keys equal to what QML sees.
    const QMetaObject* meta = record.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The number of the window's request is bookkeeping, not a value of the Moon.
        if (qstrcmp(property.name(), "request") == 0) {
            continue;
        }
        const QVariant v = property.read(&record);
        json.key(QString::fromLatin1(property.name()));
        // The record says "no void period" with sign -1; here that is null like a missing time.
        if (empty || (qstrcmp(property.name(), "voidZodiac") == 0 && v.toInt() < 0)) {
            json.null();
            continue;
        }
        switch (int(v.type())) {
        case QVariant::DateTime: json.value(v.toDateTime()); break;
        case QVariant::Int: json.value(v.toInt()); break;
        case QVariant::Bool: json.value(v.toBool()); break;
        case QVariant::String:
            if (v.toString().isEmpty()) {
                json.null();
            } else {
                json.value(v.toString());
            }
            break;
        default: json.value(v.toDouble()); break;
        }
    }
}

void writeEphemeris(JsonWriter& json, const astro::Ephemeris& record)
{
    json.beginObject();
    writeEphemerisFields(json, record);
    json.endObject();
}

void writeObserver(JsonWriter& json, const astro::Position& observer)
{
    json.key(QStringLiteral("observer")).beginObject();
    json.key(QStringLiteral("longitude")).value(float(observer.longitude()));
    json.key(QStringLiteral("latitude")).value(float(observer.latitude()));
    json.endObject();
}
