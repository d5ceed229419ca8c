// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace global {

// One package download, streamed to a file through a bounded buffer and hashed (SHA-256) as it
// arrives. Lives on a worker thread of its own: move it there, then call start() through the
// event loop; its signals reach the GUI thread queued.
class PackageDownload : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QUrl url;
        QString file;                                // created anew, mode 0600
        qint64 maxBytes = 256LL * 1024 * 1024;       // refused past this
        int stallTimeout = 60 * 1000;                // nothing received for this long
        int deadline = 10 * 60 * 1000;               // the whole download
        qint64 readBuffer = 256 * 1024;              // what Qt may hold unread
    };

    explicit PackageDownload(const Options& options);
    ~PackageDownload() override;

public slots:
    void start();
    void cancel();

signals:
    void progress(qint64 bytes, qint64 total);
    // failure is empty on success; sha256 holds the file's hash then.
    void finished(const QString& failure, const QByteArray& sha256, bool canceled);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void stop(const QString& failure);

    struct Hash;
    const Options m_options;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline = nullptr;
    std::unique_ptr<Hash> m_hash;
    QByteArray m_buffer;
    int m_fd = -1;
    qint64 m_bytes = 0;
    qint64 m_announced = -1;
    QString m_failure;
    bool m_canceled = false;
    bool m_done = false;
};

} // namespace global
