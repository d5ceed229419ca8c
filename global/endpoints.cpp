// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/endpoints.h"

#include "global/buildconfig.h"
#include "global/logging.h"

#include <QStringList>

namespace global {

Endpoints defaultEndpoints()
{
    // The four addresses come from build-configuration macros, in the field order help, product
    // page, update check, update download.
    return {QUrl(QStringLiteral(QUILLARET_HELP_URL)),
            QUrl(QStringLiteral(QUILLARET_PRODUCT_PAGE_URL)),
            QUrl(QStringLiteral(QUILLARET_UPDATE_CHECK_URL)),
            QUrl(QStringLiteral(QUILLARET_UPDATE_DOWNLOAD_URL))};
}

bool isAcceptedAddress(const QUrl& url)
{
    // A URL without a host, such as a relative path, is refused before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    static const QStringList loopback{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                      QStringLiteral("::1")};
    return url.scheme() == QLatin1String("http") && loopback.contains(url.host());
}

bool acceptedEndpoints(const Endpoints& endpoints)
{
    for (const QUrl& url :
         {endpoints.help, endpoints.productPage, endpoints.updateCheck, endpoints.updateDownload}) {
        // The first refused address is logged and ends the check, so one bad entry rejects the
        // whole set.
        if (!isAcceptedAddress(url)) {
            qCWarning(lcGlobal) << "refused address" << url.toString();
            return false;
        }
    }
    return true;
}

} // namespace global
