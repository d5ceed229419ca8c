// SPDX-License-Identifier: AGPL-3.0-or-later
// The update check, download and install of global::Object.
#include "global/logging.h"
#include "global/object.h"
#include "global/platform.h"
#include "global/version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace global {

namespace {

// The version reply is a short line; anything longer is not one.
constexpr qint64 maxCheckReplySize = 64 * 1024;
constexpr int maxRedirects = 5;

QNetworkRequest updateRequest(const QUrl& url, int stallTimeout)
{
    QNetworkRequest request(url);
    // Redirects are weighed one by one (watchRedirects): only https to https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setTransferTimeout(stallTimeout);
    return request;
}

} // namespace

QString Object::installDir() const
{
    return m_installDir;
}

void Object::setInstallDir(const QString& executableDir)
{
    m_installDir = executableDir;
}

void Object::setDownloadStallTimeout(int milliseconds)
{
    m_stallTimeout = milliseconds;
}

bool Object::isDownloading() const
{
    return m_downloadReply || m_installing;
}

void Object::watchRedirects(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (reply->url().scheme() == QLatin1String("https") &&
            target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcGlobal) << "[update] refused redirect to" << target.toString();
        reply->abort();
    });
}

void Object::checkForUpdates()
{
    if (!m_updatesEnabled) {
        qCDebug(lcGlobal, "updates disabled");
        return;
    }
    // At most one answered check per day, and never two at once.
    if (m_lastUpdate >= QDate::currentDate() || m_checkReply) {
        return;
    }
    qCDebug(lcGlobal, "[update] checking for updates...");
    QNetworkRequest request = updateRequest(m_endpoints.updateCheck, m_stallTimeout);
    request.setRawHeader("User-Agent", "Check for updates");
    QNetworkReply* reply = m_updateManager->get(request);
    if (!reply) {
        return;
    }
    m_checkReply = reply;
    watchRedirects(reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 bytes, qint64) {
        if (bytes > maxCheckReplySize) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { onUpdateRequestFinished(reply); });
}

void Object::onUpdateRequestFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (m_checkReply == reply) {
        m_checkReply = nullptr;
    }
    // No answer (network error, server error, a refused redirect): the next call asks again.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        return;
    }
    QByteArray body = reply->read(maxCheckReplySize);
    const int nul = body.indexOf('\0');
    if (nul >= 0) {
        body.truncate(nul);
    }
    const QStringList fields = QString::fromUtf8(body).split(QLatin1Char(','));

    m_lastUpdate = QDate::currentDate();
    if (m_settings) {
        m_settings->beginGroup(QStringLiteral("global"));
        m_settings->setValue(QStringLiteral("lastUpdate"), m_lastUpdate);
        m_settings->endGroup();
    }

    // A reply file usually ends with a line break; it is not part of the number.
    bool ok = false;
    const int latest = fields.value(0).trimmed().toInt(&ok, 10);
    if (!ok || latest <= version_number(version())) {
        return;
    }
    // An optional second field carries the package's SHA-256; servers without it still work.
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString digest = fields.value(1).trimmed();
    m_expectedSha256 =
        sha256.match(digest).hasMatch() ? QByteArray::fromHex(digest.toLatin1()) : QByteArray();

    qCDebug(lcGlobal) << "[update] new version" << latest << "available";
    emit updateAvailable(version(), version_string(latest));
}

void Object::update(int option)
{
    if (!QUILLARET_UPDATER) {
        return;
    }
    if (option != 0) {
        QDesktopServices::openUrl(m_endpoints.productPage);
        return;
    }
    downloadUpdate();
}

void Object::update()
{
    update(0);
}

void Object::cancelUpdate()
{
    if (m_downloadReply) {
        onUpdateDownloadCanceled();
    }
    emit updateDownloadClosed();
}

void Object::downloadUpdate()
{
    // One download at a time: a second "Update Now" leaves the running one alone.
    if (isDownloading()) {
        return;
    }
    const QUrl url = m_endpoints.updateDownload;
    m_downloadDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                    QStringLiteral("/quillaret-update-XXXXXX"));
    const QString name = QFileInfo(url.path()).fileName();
    m_downloadFile = std::make_unique<QSaveFile>(m_downloadDir->filePath(
        name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("package") : name));
    if (!m_downloadDir->isValid() || !m_downloadFile->open(QIODevice::WriteOnly)) {
        failUpdate(QStringLiteral("no private folder for the download"), false);
        return;
    }
    // Hashing costs more than the download itself here; only when there is a sum to match.
    m_downloadHash = m_expectedSha256.isEmpty()
                         ? nullptr
                         : std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_downloadBytes = 0;
    m_downloadWriteFailed = false;

    qCDebug(lcGlobal) << "[update] downloading update from" << url.toString();
    QNetworkRequest request = updateRequest(url, m_stallTimeout);
    // The length check counts the bytes on the wire, so they must not be unpacked on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = m_updateManager->get(request);
    if (!reply) {
        qCWarning(lcGlobal, "[update] failed to create download request");
        failUpdate(QStringLiteral("no request"), false);
        return;
    }
    m_downloadReply = reply;
    watchRedirects(reply);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        m_downloadBytes += chunk.size();
        if (m_downloadHash) {
            m_downloadHash->addData(chunk);
        }
        if (m_downloadFile->write(chunk) != chunk.size()) {
            m_downloadWriteFailed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &Object::onUpdateDownloadProgress);
    connect(this, &Object::updateDownloadClosed, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { onUpdateDownloadFinished(reply); });
}

void Object::onUpdateDownloadFinished(QNetworkReply* reply)
{
    qCDebug(lcGlobal, "[update] download finished");
    emit updateDownloadFinished();
    reply->deleteLater();
    m_downloadReply = nullptr;
    finishDownload(reply);
}

void Object::finishDownload(QNetworkReply* reply)
{
    // Whatever is still buffered belongs to the package too.
    if (reply->bytesAvailable() > 0 && !m_downloadWriteFailed) {
        const QByteArray rest = reply->readAll();
        m_downloadBytes += rest.size();
        if (m_downloadHash) {
            m_downloadHash->addData(rest);
        }
        m_downloadWriteFailed = m_downloadFile->write(rest) != rest.size();
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    QString reason;
    if (reply->error() != QNetworkReply::NoError) {
        reason = reply->errorString();
    } else if (!reply->isFinished()) {
        reason = QStringLiteral("reply not finished");
    } else if (status != 200) {
        // A redirect not followed or an error page is not the package.
        reason = QStringLiteral("HTTP status %1").arg(status);
    } else if (length.isValid() && length.toLongLong() != m_downloadBytes) {
        reason = QStringLiteral("%1 of %2 bytes").arg(m_downloadBytes).arg(length.toLongLong());
    } else if (m_downloadWriteFailed) {
        reason = QStringLiteral("cannot write the download: %1").arg(m_downloadFile->errorString());
    } else if (m_downloadHash && m_downloadHash->result() != m_expectedSha256) {
        reason = QStringLiteral("SHA-256 mismatch");
    } else if (!m_downloadFile->commit()) {
        reason = QStringLiteral("cannot save the download: %1").arg(m_downloadFile->errorString());
    }
    if (!reason.isEmpty()) {
        failUpdate(reason, false);
        return;
    }

    // Let the interface show the last progress before the install holds up the event loop;
    // no input meanwhile, so nothing starts another download.
    m_installing = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString error;
    const bool installed =
        platform::installUpdate(m_downloadFile->fileName(), m_installDir, &error);
    m_installing = false;
    if (!installed) {
        failUpdate(error, true);
        return;
    }
    m_downloadFile.reset();
    m_downloadDir.reset();
    qCDebug(lcGlobal, "[update] update installed");
    // The new version takes effect at the next start.
    emit updateFinished(true);
}

void Object::failUpdate(const QString& reason, bool installStep)
{
    if (m_downloadFile) {
        m_downloadFile->cancelWriting();
    }
    m_downloadFile.reset();
    m_downloadDir.reset();
    qCWarning(lcGlobal).noquote() << QStringLiteral("[update] update failed: %1").arg(reason);
    qCWarning(lcGlobal, "[update] error installing the update");
    if (installStep) {
        emit updateInstallFailed();
    }
    emit updateFinished(false);
}

void Object::onUpdateDownloadProgress(qlonglong bytes, qlonglong bytesTotal)
{
    // The total goes out one higher, so an unknown total (-1) arrives as 0.
    emit updateDownloadProgress(bytes, bytesTotal + 1);
}

void Object::onUpdateDownloadCanceled()
{
    qCDebug(lcGlobal, "[update] download canceled");
    emit updateCanceled();
}

} // namespace global
