// SPDX-License-Identifier: AGPL-3.0-or-later
// The update check, download and install of global::Object. The QML interface is complete;
// the network side is still to come, so a check finds nothing yet.
#include "global/object.h"

#include "global/logging.h"

#include <QDesktopServices>
#include <QNetworkReply>

namespace global {

void Object::checkForUpdates()
{
    if (!m_updatesEnabled) {
        qCDebug(lcGlobal, "updates disabled");
        return;
    }
}

void Object::update(int option)
{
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
    emit updateDownloadClosed();
}

void Object::downloadUpdate() {}

void Object::onUpdateRequestFinished(QNetworkReply* reply)
{
    Q_UNUSED(reply)
}

void Object::onUpdateDownloadFinished(QNetworkReply* reply)
{
    Q_UNUSED(reply)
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
