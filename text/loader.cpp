// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/loader.h"

#include "common/worker.h"
#include "text/document.h"
#include "text/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QQmlEngine>

#include <algorithm>
#include <memory>
#include <utility>

namespace text {

namespace {

const QLatin1String EncSuffix(".enc");

} // namespace

Loader::Loader(QObject* parent) : QObject(parent)
{
    quillaret::stopOnQuit(this, m_tasks, m_stopping);
}

Loader::~Loader()
{
    quillaret::stopAndWait(m_tasks, m_stopping);
}

QString Loader::defaultKey()
{
    return QStringLiteral("4602mzk31hvd512pqy774");
}

QByteArray Loader::unscramble(QByteArray data, const QString& key)
{
    const QByteArray k = key.toLocal8Bit();
    const qsizetype keyLength = k.size();
    if (keyLength == 0) {
        return data;
    }
    // The key starts again with every block; since a block is a whole number of keys long,
    // this is the same as running the key over the whole file.
    const qsizetype block = keyLength * 500;
    const qsizetype size = data.size();
    char* bytes = data.data();
    for (qsizetype blockStart = 0; blockStart < size; blockStart += block) {
        const qsizetype blockEnd = std::min(blockStart + block, size);
        for (qsizetype i = blockStart; i < blockEnd; ++i) {
            bytes[i] = char(bytes[i] ^ k.at(int((i - blockStart) % keyLength)));
        }
    }
    return data;
}

void Loader::registerTypes()
{
    qmlRegisterUncreatableType<Document>("Text", 1, 0, "TextDocument",
                                         QStringLiteral("not creatable"));
    qmlRegisterSingletonType<Loader>(
        "Text", 1, 0, "TextLoader",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new Loader(); });
}

void Loader::load(const QString& file)
{
    m_tasks.start([this, file] { loadAsync(file); });
}

namespace {

// Documents are a few hundred kilobytes; anything far larger, or not a plain file (a pipe
// would block the open, a device never ends), is refused like a file that does not open.
constexpr qint64 MaximumDocumentSize = 64 * 1024 * 1024;

bool openDocument(QFile& f)
{
    const QFileInfo info(f.fileName());
    if (!info.isFile() || info.size() > MaximumDocumentSize) {
        return false;
    }
    return f.open(QIODevice::ReadOnly);
}

} // namespace

void Loader::loadAsync(const QString& file)
{
    if (m_stopping) {
        return;
    }
    qCDebug(lcText).noquote() << QStringLiteral("Opening text file ") + file;

    QFile f(file);
    if (!openDocument(f) && !file.endsWith(EncSuffix)) {
        f.setFileName(file + EncSuffix);
        if (!openDocument(f)) {
            qCWarning(lcText).noquote() << QStringLiteral("Failed to open file ") + file;
            return;
        }
    }
    // A requested ".enc" name that does not open reads as empty data.
    QByteArray data;
    if (f.isOpen()) {
        data = f.readAll();
    }
    if (f.fileName().endsWith(EncSuffix, Qt::CaseInsensitive)) {
        data = unscramble(std::move(data), m_key);
    }
    f.close();

    auto document = std::make_unique<Document>(std::move(data));
    if (!document->isValid()) {
        qCWarning(lcText).noquote() << QStringLiteral("Failed to parse text file ") + file;
    }
    // Nobody would ever free a document that nobody receives.
    if (m_stopping || !isSignalConnected(QMetaMethod::fromSignal(&Loader::documentLoaded))) {
        return;
    }
    emit documentLoaded(file, quillaret::handOverToQml(document.release()));
}

} // namespace text
