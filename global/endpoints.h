// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QUrl>

namespace global {

// The addresses the program talks to. The build fixes them (https only); tests point them at
// a server on the loopback interface, which also takes plain http there and nowhere else.
struct Endpoints
{
    QUrl help;
    QUrl productPage;
    QUrl updateCheck;
    QUrl updateDownload;
};

Endpoints defaultEndpoints();
// https anywhere, or http on the loopback host.
bool isAcceptedAddress(const QUrl& url);
// True when every address of endpoints is accepted; logs the first one that is not.
bool acceptedEndpoints(const Endpoints& endpoints);

} // namespace global
