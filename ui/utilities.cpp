// SPDX-License-Identifier: AGPL-3.0-or-later
// The formatting and helper functions UI offers to QML.
#include "ui/ui.h"

#include "global/object.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

void UI::showMessageBox(const QString& title, const QString& message)
{
    QMessageBox::warning(nullptr, title, message, QMessageBox::Ok);
}

void UI::hideMessageBox()
{
    m_messageBoxTitle.clear();
    m_messageBoxInfo.clear();
    m_messageBoxVisible = false;
    // Every time, changed or not: the QML box closes on these.
    emit messageBoxTitleChanged(m_messageBoxTitle);
    emit messageBoxInfoChanged(m_messageBoxInfo);
    emit messageBoxVisibleChanged(m_messageBoxVisible);
}

QPoint UI::getAbsolutePosition(QQuickItem* item) const
{
    if (!item) {
        return {};
    }
    return item->mapToScene(QPointF(0, 0)).toPoint();
}

QDateTime UI::localTime() const
{
    return QDateTime::currentDateTime();
}

QString UI::formatDateTime(const QDateTime& value, const QString& format) const
{
    return value.toString(format);
}

QString UI::formatDegrees(double angle) const
{
    // Nothing sensible to show, and no int can hold the degrees.
    if (!std::isfinite(angle) || std::abs(angle) > 1e9) {
        return {};
    }
    const double degrees = std::floor(angle);
    // Truncated, so a value never reads 60' nor reaches the next degree (or sign); the small
    // allowance keeps 10.1 at 6' although its binary fraction is 5.99999...
    const long minutes =
        std::min(59L, static_cast<long>(std::floor((angle - degrees) * 60.0 + 1e-9)));
    return QStringLiteral("%1\u00B0 %2'").arg(static_cast<int>(degrees)).arg(minutes);
}

bool UI::equalNoCase(const QString& a, const QString& b) const
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString UI::getClipboardText() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

QString UI::credits() const
{
    const QString path = Global()->resourcePath() + QStringLiteral("CREDITS");
    QFile file(path);
    // The file is a few dozen KB; anything far larger is not ours.
    constexpr qint64 Limit = 1024 * 1024;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text) && file.size() <= Limit) {
        return QString::fromUtf8(file.read(Limit));
    }
    return tr("The credits are in %1, which cannot be read.").arg(path);
}

int UI::fontSize(int size) const
{
    // One ppp smaller than asked, in pixels.
    const double q = ppp();
    return static_cast<int>((size / q - 1.0) * q);
}

void UI::testReport(const QString& key, const QVariant& value) const
{
    static const QString path = qEnvironmentVariable("QUILLARET_TEST_REPORT");
    if (path.isEmpty()) {
        return;
    }
    QJsonObject line;
    line.insert(QStringLiteral("key"), key);
    // A JavaScript object arrives wrapped; unwrap it into maps and lists.
    const QVariant plain = value.userType() == qMetaTypeId<QJSValue>()
                               ? value.value<QJSValue>().toVariant()
                               : value;
    line.insert(QStringLiteral("value"), QJsonValue::fromVariant(plain));
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
}
