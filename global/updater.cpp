// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/updater.h"

#include "global/logging.h"
#include "global/packagedownload.h"
#include "global/platform.h"
#include "global/updatesignature.h"
#include "global/version.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

namespace global {

namespace {

// The version reply is a short line; anything longer is not one.
constexpr qint64 maxCheckReplySize = 64 * 1024;

// The date of the last answered check is kept under this key in group 'global'. The constructor
// reads it and onUpdateRequestFinished writes it.
const QString settingsGroup = QStringLiteral("global");
const QString lastUpdateKey = QStringLiteral("lastUpdate");

// What the install worker hands back to the GUI thread through the future: whether the new version
// is in place, and if not, why.
struct InstallResult
{
    bool installed = false;
    QString error;
};

} // namespace

Updater::Updater(QSettings* settings, const QString& version, const Endpoints& endpoints,
                 QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_version(version),
      // Without the updater the program never touches the network: no manager at all.
      m_manager(QUILLARET_UPDATER ? new QNetworkAccessManager(this) : nullptr),
      m_endpoints(endpoints),
      m_installDir(QCoreApplication::applicationDirPath()),
      m_publicKey(updatesignature::builtInKey())
{
    // With no settings object, no date is read here and none is written later.
    if (m_settings) {
        m_settings->beginGroup(settingsGroup);
        const QDate lastUpdate = m_settings->value(lastUpdateKey).toDate();
        m_settings->endGroup();
        // A day in the future (a clock once set wrong) would stop the checks until then.
        if (lastUpdate.isValid() && lastUpdate <= QDate::currentDate()) {
            // Example: a stored date of yesterday is kept and today's check still runs. A stored
            // date of today is kept and skips checks until tomorrow. A stored date of tomorrow is
            // dropped.
            m_lastUpdate = lastUpdate;
        }
    }
}

Updater::~Updater()
{
    // The stop flag is set first, so a running install worker starts to wind down while the rest
    // of the teardown proceeds.
    m_stop = true;
    if (m_checkReply) {
        // Disconnected so that no slot of this object runs for the reply during or after
        // destruction.
        m_checkReply->disconnect(this);
    }
    if (m_thread) {
        if (m_download) {
            m_download->disconnect(this);
            // The download object lives on m_thread, so cancel is queued to that thread rather
            // than called from here.
            QMetaObject::invokeMethod(m_download, &PackageDownload::cancel);
        }
        m_thread->quit();
        m_thread->wait();
        // Deleted directly only once its thread has stopped, so no other thread is running it.
        delete m_download.data();
    }
    // A running install sees the stop flag and ends soon; it must not outlive its caller.
    for (auto* watcher : findChildren<QFutureWatcher<InstallResult>*>()) {
        watcher->disconnect(this);
        watcher->waitForFinished();
    }
}

void Updater::registerInstance(Updater* updater)
{
    // Keeps the QML engine from taking ownership of the updater and deleting it.
    QQmlEngine::setObjectOwnership(updater, QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance("Global", 1, 0, "Updater", updater);
}

void Updater::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool Updater::setEndpoints(const Endpoints& endpoints)
{
    // Rejected endpoints leave the current ones in place, and the caller learns of it from false.
    if (!acceptedEndpoints(endpoints)) {
        return false;
    }
    m_endpoints = endpoints;
    return true;
}

bool Updater::isDownloading() const
{
    // True from the start of a download until its install ends, so the whole stretch counts as one
    // update in progress.
    return m_download || m_installing;
}

void Updater::checkForUpdates()
{
    // A build without the updater has no network manager, so it also returns here.
    if (!m_enabled || !m_manager) {
        qCDebug(lcGlobal, "updates disabled");
        return;
    }
    // At most one answered check per day, and never two at once.
    if (m_lastUpdate >= QDate::currentDate() || m_checkReply) {
        return;
    }
    qCDebug(lcGlobal, "[update] checking for updates...");
    QNetworkRequest request(m_endpoints.updateCheck);
    request.setRawHeader("User-Agent", "Check for updates");
    // Redirects are weighed one by one: only https to https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // A request that transfers nothing for m_stallTimeout is aborted and ends in the error branch
    // of onUpdateRequestFinished.
    request.setTransferTimeout(m_stallTimeout);
    QNetworkReply* reply = m_manager->get(request);
    if (!reply) {
        return;
    }
    // Marks a check in flight; onUpdateRequestFinished clears it.
    m_checkReply = reply;
    m_checkBody.clear();
    // A small read buffer: a server that sends on and on fills nothing but this.
    reply->setReadBufferSize(16 * 1024);
    // With this policy each redirect waits for redirectAllowed. Anything but https to https aborts
    // the reply, which then finishes with an error and counts as no answer.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (reply->url().scheme() == QLatin1String("https") &&
            target.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcGlobal) << "[update] refused redirect to" << target.toString();
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Reads at most one byte past the limit, so a body of exactly 64 KiB fits and one more
        // byte triggers the abort. With 65530 bytes held, the read asks for 7.
        m_checkBody += reply->read(maxCheckReplySize + 1 - m_checkBody.size());
        if (m_checkBody.size() > maxCheckReplySize) {
            qCWarning(lcGlobal, "[update] the version reply is longer than 64 KiB");
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { onUpdateRequestFinished(reply); });
}

void Updater::onUpdateRequestFinished(QNetworkReply* reply)
{
    // deleteLater rather than delete, because the reply is still emitting finished when this runs.
    reply->deleteLater();
    if (m_checkReply == reply) {
        m_checkReply = nullptr;
    }
    // No answer (network error, server error, a refused redirect, a reply too long): the next
    // call asks again.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        return;
    }
    // Picks up whatever the last readyRead left unread, capped so the body stays within 64 KiB.
    m_checkBody += reply->read(maxCheckReplySize - m_checkBody.size());

    // The date is stored before the reply is judged, so a reply that then fails parsing or its
    // signature still counts as the day's answered check.
    m_lastUpdate = QDate::currentDate();
    if (m_settings) {
        m_settings->beginGroup(settingsGroup);
        m_settings->setValue(lastUpdateKey, m_lastUpdate);
        m_settings->endGroup();
    }

    const updatesignature::VersionReply answer =
        updatesignature::parse(m_checkBody, m_publicKey);
    m_checkBody.clear();
    // A version no newer than the running one ends here quietly. Only a newer one is checked for
    // validity and then offered.
    if (answer.version <= version_number(m_version)) {
        return;
    }
    if (!version_valid(answer.version)) {
        qCWarning(lcGlobal) << "[update] refused the version reply:" << answer.version
                            << "is no version number";
        return;
    }
    // The offer is kept even with a problem; downloadUpdate then refuses to fetch it and reports
    // m_offerProblem.
    m_offeredVersion = answer.version;
    m_offeredSha256 = answer.sha256;
    m_offerProblem = answer.problem;
    if (!answer.problem.isEmpty()) {
        // Still offered: the user may fetch it from the product page instead.
        qCWarning(lcGlobal).noquote()
            << QStringLiteral("[update] refused the version reply: %1").arg(answer.problem);
    }
    qCDebug(lcGlobal) << "[update] new version" << answer.version << "available";
    emit updateAvailable(m_version, version_string(answer.version));
}

void Updater::update(int option)
{
    if (!QUILLARET_UPDATER) {
        return;
    }
    // Any nonzero option opens the product page instead, and 0 starts the in-app download.
    if (option != 0) {
        QDesktopServices::openUrl(m_endpoints.productPage);
        return;
    }
    downloadUpdate();
}

void Updater::update()
{
    update(0);
}

void Updater::cancelUpdate()
{
    emit updateDownloadClosed();
    // During the download, cancel is queued to the download's own thread. During the install, only
    // the stop flag can reach the worker.
    if (m_download) {
        QMetaObject::invokeMethod(m_download, &PackageDownload::cancel);
    } else if (m_installing) {
        // Unpacking stops; once the new files move in, the swap completes regardless.
        m_stop = true;
    }
}

void Updater::downloadUpdate()
{
    // One download at a time: a second "Update Now" leaves the running one alone.
    if (isDownloading()) {
        return;
    }
    // A download needs a signed offer. With none yet, or with one whose reply had a problem, it
    // fails at once as an install-step failure.
    if (m_offeredVersion == 0 || !m_offerProblem.isEmpty()) {
        const QString reason = m_offeredVersion == 0 ? QStringLiteral("no signed version reply")
                                                     : m_offerProblem;
        failUpdate(reason, true);
        return;
    }
    const QUrl url = m_endpoints.updateDownload;
    // The download goes into a folder only this user can enter, never a guessable /tmp name.
    m_downloadDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                    QStringLiteral("/quillaret-update-XXXXXX"));
    if (!m_downloadDir->isValid()) {
        failUpdate(QStringLiteral("no private folder for the download: %1")
                       .arg(m_downloadDir->errorString()),
                   false);
        return;
    }
    // Example: '/files/q.tar' gives 'q.tar', while '/' or '/.hidden' gives 'package'.
    const QString name = QFileInfo(url.path()).fileName();
    m_packageFile = m_downloadDir->filePath(
        name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("package") : name);

    PackageDownload::Options options;
    options.url = url;
    options.file = m_packageFile;
    options.stallTimeout = m_stallTimeout;
    options.deadline = m_deadline;
    options.maxBytes = m_downloadLimit;
    auto* download = new PackageDownload(options);
    // The thread is created once and reused for later downloads; only the destructor stops it.
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("update download"));
        m_thread->start();
    }
    download->moveToThread(m_thread);
    m_download = download;
    // Cleared for this attempt, since a cancel during an earlier install may have left it set.
    m_stop = false;
    connect(download, &PackageDownload::progress, this, &Updater::onUpdateDownloadProgress);
    connect(download, &PackageDownload::finished, this, &Updater::onPackageDownloaded);
    qCDebug(lcGlobal) << "[update] downloading update from" << url.toString();
    // Queued, so start runs on the download thread after moveToThread has taken effect.
    QMetaObject::invokeMethod(download, &PackageDownload::start);
    emit downloadingChanged();
}

void Updater::onPackageDownloaded(const QString& failure, const QByteArray& sha256,
                                  bool canceled)
{
    if (m_download) {
        // The object lives on the download thread, so deleteLater lets that thread delete it.
        m_download->deleteLater();
        m_download = nullptr;
    }
    qCDebug(lcGlobal, "[update] download finished");
    emit updateDownloadFinished();
    if (canceled) {
        onUpdateDownloadCanceled();
        endDownload();
        emit downloadingChanged();
        // A cancel is not a failure: there is no warning and no updateInstallFailed, only
        // updateFinished(false).
        emit updateFinished(false);
        return;
    }
    if (!failure.isEmpty()) {
        failUpdate(failure, false);
        return;
    }
    // The file's hash must equal the one taken from the signed version reply, or nothing is
    // installed.
    if (sha256 != m_offeredSha256) {
        failUpdate(QStringLiteral("the package is not the signed one (SHA-256 mismatch)"), false);
        return;
    }

    // Keeps isDownloading true between the end of the download and the end of the install.
    m_installing = true;
    emit downloadingChanged();
    // Unpacking and moving in take seconds: off the GUI thread.
    auto* watcher = new QFutureWatcher<InstallResult>(this);
    connect(watcher, &QFutureWatcher<InstallResult>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const InstallResult result = watcher->result();
        onInstalled(result.installed, result.error);
    });
    // Copies for the worker, so it reads no member of this object while the GUI thread runs on.
    // Only the stop flag is shared, and the destructor waits for the worker before that flag goes
    // away.
    const QString package = m_packageFile;
    const QString installDir = m_installDir;
    std::atomic<bool>* stop = &m_stop;
    watcher->setFuture(QtConcurrent::run([package, installDir, stop] {
        InstallResult result;
        result.installed = platform::installUpdate(package, installDir, &result.error, stop);
        return result;
    }));
}

void Updater::onInstalled(bool installed, const QString& error)
{
    m_installing = false;
    // A failed install also emits updateInstallFailed, as an install-step failure.
    if (!installed) {
        failUpdate(error, true);
        return;
    }
    endDownload();
    qCDebug(lcGlobal, "[update] update installed");
    emit downloadingChanged();
    // The new version takes effect at the next start.
    emit updateFinished(true);
}

void Updater::endDownload()
{
    // Resetting the QTemporaryDir deletes the downloaded package together with its folder.
    m_downloadDir.reset();
    m_packageFile.clear();
}

void Updater::failUpdate(const QString& reason, bool installStep)
{
    // The download folder is removed before any of the signals go out.
    endDownload();
    qCWarning(lcGlobal).noquote() << QStringLiteral("[update] update failed: %1").arg(reason);
    qCWarning(lcGlobal, "[update] error installing the update");
    emit downloadingChanged();
    if (installStep) {
        emit updateInstallFailed();
    }
    emit updateFinished(false);
}

void Updater::onUpdateDownloadProgress(qlonglong bytes, qlonglong bytesTotal)
{
    // The total goes out one higher, so an unknown total (-1) arrives as 0.
    emit updateDownloadProgress(bytes, bytesTotal + 1);
}

void Updater::onUpdateDownloadCanceled()
{
    // Only the notice; onPackageDownloaded does the cleanup after calling this.
    qCDebug(lcGlobal, "[update] download canceled");
    emit updateCanceled();
}

} // namespace global
