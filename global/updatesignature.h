// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The version reply and its signature. The reply is one line, "VERSION,SHA256,SIGNATURE":
// the version number, the package's SHA-256 as 64 hex digits and an Ed25519 signature (base64)
// by the maker's key over signedMessage(VERSION, SHA256); tools/sign-update.py writes it.
namespace global::updatesignature {

struct VersionReply
{
    int version = 0;       // 0 when the first field is no number
    QByteArray sha256;     // 32 bytes, or empty
    QByteArray signature;  // 64 bytes, or empty
    QString problem;       // why the reply cannot be trusted; empty when signed well
};

// The key the program trusts, 32 bytes, built in.
QByteArray builtInKey();

QByteArray signedMessage(int version, const QByteArray& sha256);

// Reads the reply (up to its first NUL) and checks its signature against publicKey.
VersionReply parse(const QByteArray& body, const QByteArray& publicKey);

} // namespace global::updatesignature
