// SPDX-License-Identifier: AGPL-3.0-or-later
#include "global/updatesignature.h"

#include "global/buildconfig.h"

#include <QList>
#include <QRegularExpression>

#include <sodium.h>

namespace global::updatesignature {

// Decodes the base64 key given to the build; a key that is empty or does not decode to 32 bytes
// makes parse() report that there is no key to check with.
QByteArray builtInKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral(QUILLARET_UPDATE_PUBLIC_KEY));
}

QByteArray signedMessage(int version, const QByteArray& sha256)
{
    // The fixed header line and the version are part of the signed text, so a signature holds only
    // for this exact version and digest. toHex() writes lowercase, so the reply may use either
    // case. For example, version 10203 gives "quillaret-update 1\n10203\n" followed by 64
    // lowercase hex digits.
    return QByteArrayLiteral("quillaret-update 1\n") + QByteArray::number(version) + '\n' +
           sha256.toHex();
}

VersionReply parse(const QByteArray& body, const QByteArray& publicKey)
{
    VersionReply reply;
    QByteArray text = body;
    // Everything from the first NUL on is ignored, as if the reply ended there.
    const int nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
    }
    const QList<QByteArray> fields = text.split(',');
    bool ok = false;
    // A reply file usually ends with a line break; it is not part of the number.
    const int version = fields.value(0).trimmed().toInt(&ok, 10);
    // The version is kept even when the checks below fail, so the caller always sees what was
    // offered next to the problem.
    reply.version = ok && version > 0 ? version : 0;

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QByteArray digest = fields.value(1).trimmed();
    const QByteArray signature = QByteArray::fromBase64(fields.value(2).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The checks run in order and only the first failure is reported. A fourth field or more
    // passes, since only the first three are read.
    if (fields.size() < 3) {
        reply.problem = QStringLiteral("the reply is not signed");
    } else if (!hex.match(QString::fromLatin1(digest)).hasMatch()) {
        reply.problem = QStringLiteral("the SHA-256 field is malformed");
    } else if (signature.size() != crypto_sign_BYTES) {
        reply.problem = QStringLiteral("the signature field is malformed");
    } else if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) {
        reply.problem = QStringLiteral("no key to check the signature with");
    } else {
        const QByteArray sha256 = QByteArray::fromHex(digest);
        const QByteArray message = signedMessage(reply.version, sha256);
        if (crypto_sign_verify_detached(
                reinterpret_cast<const unsigned char*>(signature.constData()),
                reinterpret_cast<const unsigned char*>(message.constData()),
                static_cast<unsigned long long>(message.size()),
                reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0) {
            reply.problem = QStringLiteral("the signature does not match");
        } else {
            // The digest and signature are filled in only after a successful check, so an empty
            // sha256 means the offer is not to be trusted.
            reply.sha256 = sha256;
            reply.signature = signature;
        }
    }
    return reply;
}

} // namespace global::updatesignature
