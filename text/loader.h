// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "common/tasktracker.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

namespace text {

class Document;

// Reads a text document in the background, plain or scrambled (".enc"), and hands the parsed
// document over by documentLoaded. Callers always name the plain file.
class Loader : public QObject
{
    Q_OBJECT
public:
    explicit Loader(QObject* parent = nullptr);
    ~Loader() override;

    Q_INVOKABLE void load(const QString& file);

    // The key the shipped ".enc" files are scrambled with.
    static QString defaultKey();
    // Exclusive-or with the key, block by block; its own inverse, so it scrambles as well.
    // An empty key leaves the data as it is.
    static QByteArray unscramble(QByteArray data, const QString& key);

    static void registerTypes();

signals:
    void documentLoaded(QString name, text::Document* document);

private:
    void loadAsync(const QString& file);

    const QString m_key = defaultKey();
    std::atomic<bool> m_stopping{false};
    quillaret::TaskTracker m_tasks;
};

} // namespace text
