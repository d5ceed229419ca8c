// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace text {

// A keyed text document: entries tagged by key lines ("### key;key"), parsed once on
// construction and afterwards only queried. Built on a worker, then read on the GUI thread.
class Document : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isValid READ isValid CONSTANT)
public:
    explicit Document(QByteArray data, QObject* parent = nullptr);

    bool isValid() const { return m_valid; }

    // The entries that carry every one of the keys, in document order.
    Q_INVOKABLE QStringList getEntries(QStringList keys) const;

    static QString normalizeKey(const QString& key);

private:
    void parse();
    void pushKey(const char* begin, const char* end);
    void pushEntry(const char* begin, const char* end);

    QByteArray m_data;
    QVector<QString> m_entries;
    QMap<QString, QVector<int>> m_keys;
    QVector<QString> m_pendingKeys;
    // Mirrors m_pendingKeys so that a key line with thousands of keys stays linear.
    QSet<QString> m_pendingSet;
    bool m_valid = false;
};

} // namespace text
