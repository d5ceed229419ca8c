// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/packagedownload.h"

#include "global/fileutil.h"
#include "global/logging.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace global {

// Owns an OpenSSL SHA-256 context; copying is deleted because two copies would free it twice.
struct PackageDownload::Hash
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    Hash() { EVP_DigestInit_ex(context, EVP_sha256(), nullptr); }
    ~Hash() { EVP_MD_CTX_free(context); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    void add(const char* data, qint64 size) { EVP_DigestUpdate(context, data, size_t(size)); }
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(context, digest, &size);
        return QByteArray(reinterpret_cast<const char*>(digest), int(size));
    }
};

PackageDownload::PackageDownload(const Options& options)
    : m_options(options), m_hash(std::make_unique<Hash>())
{
}

// Disconnecting first keeps the finished signal that abort() raises from reaching onFinished
// during destruction.
PackageDownload::~PackageDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void PackageDownload::start()
{
    // The file must not exist yet and must not be a link; 0600 keeps it private while incomplete.
    m_fd = ::open(QFile::encodeName(m_options.file).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_failure = QStringLiteral("cannot create the download: %1").arg(errnoText(errno));
        // A failure this early reports finished directly, with no network. m_done makes a later
        // cancel() a no-op.
        m_done = true;
        emit finished(m_failure, {}, false);
        return;
    }
    // Capped at 4 MiB whatever readBuffer says; the default gives 256 KiB.
    m_buffer.resize(int(qMin<qint64>(m_options.readBuffer, 4 * 1024 * 1024)));
    m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(m_options.url);
    // Redirects are weighed one by one: only https to https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_options.stallTimeout);
    // The length check counts the bytes on the wire, so they must not be unpacked on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_manager->get(request);
    // Qt reads ahead only this far; the rest waits in the socket until we have written ours.
    m_reply->setReadBufferSize(m_options.readBuffer);
    // Under the user-verified policy the reply waits for redirectAllowed. Calling stop() instead
    // aborts it, so https to http is refused.
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (m_reply->url().scheme() == QLatin1String("https") &&
            target.scheme() == QLatin1String("https")) {
            emit m_reply->redirectAllowed();
            return;
        }
        stop(QStringLiteral("refused redirect to %1").arg(target.toString()));
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PackageDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &PackageDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onFinished);
    // This bounds the whole download regardless of progress; stallTimeout only bounds silence.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("not done within %1 s").arg(m_options.deadline / 1000));
    });
    m_deadline->start(m_options.deadline);
}

void PackageDownload::cancel()
{
    // Ignored before start() and after the result has been reported.
    if (m_done || !m_reply) {
        return;
    }
    m_canceled = true;
    m_reply->abort();
}

void PackageDownload::stop(const QString& failure)
{
    // The first reason wins; the failures that follow from abort() do not overwrite it.
    if (m_failure.isEmpty()) {
        m_failure = failure;
    }
    // abort() leads to finished and so to onFinished, which reports m_failure.
    if (m_reply && !m_reply->isFinished()) {
        m_reply->abort();
    }
}

void PackageDownload::onMetaData()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 3xx passes because redirect responses also bring metadata; the final status is checked again
    // in onFinished.
    if (status != 200 && !(status >= 300 && status < 400)) {
        // An error page is not the package; nothing of it goes to disk.
        stop(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 means no Content-Length was sent; then only maxBytes bounds the body.
    m_announced = length.isValid() ? length.toLongLong() : -1;
    if (m_announced > m_options.maxBytes) {
        stop(QStringLiteral("the package announces %1 bytes, more than the limit of %2")
                 .arg(m_announced)
                 .arg(m_options.maxBytes));
    }
}

void PackageDownload::onReadyRead()
{
    // Once a failure is set, further data is left unread and never written.
    while (m_failure.isEmpty() && m_reply->bytesAvailable() > 0) {
        const qint64 got = m_reply->read(m_buffer.data(), m_buffer.size());
        if (got <= 0) {
            break;
        }
        // Counting happens before hashing and writing, so an oversized chunk never reaches disk.
        // With maxBytes 100, 80 bytes already in and a 40-byte chunk, the total reaches 120 and
        // the download stops with none of that chunk written.
        m_bytes += got;
        if (m_bytes > m_options.maxBytes) {
            stop(QStringLiteral("more than the limit of %1 bytes").arg(m_options.maxBytes));
            return;
        }
        if (m_announced >= 0 && m_bytes > m_announced) {
            stop(QStringLiteral("more than the announced %1 bytes").arg(m_announced));
            return;
        }
        m_hash->add(m_buffer.constData(), got);
        if (!writeAll(m_fd, m_buffer.constData(), got)) {
            stop(QStringLiteral("cannot write the download: %1").arg(errnoText(errno)));
            return;
        }
    }
}

void PackageDownload::onFinished()
{
    if (m_done) {
        return;
    }
    if (m_failure.isEmpty() && !m_canceled) {
        // Data can still be buffered when finished arrives.
        onReadyRead(); // whatever is still buffered belongs to the package too
    }
    m_done = true;
    m_deadline->stop();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString failure = m_failure;
    if (failure.isEmpty() && !m_canceled) {
        // With no failure of our own and no cancel, this error can only come from the transfer
        // timeout set in start().
        if (m_reply->error() == QNetworkReply::OperationCanceledError) {
            // Qt's own stall timer ends a reply this way; we did not cancel it.
            failure = QStringLiteral("nothing received for %1 ms").arg(m_options.stallTimeout);
        } else if (m_reply->error() != QNetworkReply::NoError) {
            failure = m_reply->errorString();
        } else if (status != 200) {
            failure = QStringLiteral("HTTP status %1").arg(status);
        } else if (m_announced >= 0 && m_announced != m_bytes) {
            failure = QStringLiteral("%1 of %2 bytes").arg(m_bytes).arg(m_announced);
        } else if (::close(m_fd) != 0) {
            failure = QStringLiteral("cannot write the download: %1").arg(errnoText(errno));
            m_fd = -1;
        } else {
            m_fd = -1;
        }
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    // The hash is sent only on success. canceled is reported as true only when no other failure
    // was recorded.
    emit finished(failure, failure.isEmpty() && !m_canceled ? m_hash->result() : QByteArray(),
                  m_canceled && failure.isEmpty());
}

} // namespace global
