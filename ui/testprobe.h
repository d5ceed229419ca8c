// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace ui {

// The window's test seam. Started only when QUILLARET_TEST_PROBE names a local socket path;
// then a walk driver connects there and asks, one JSON object per line, what the window shows:
// items found by objectName (paths "form/city/input" step down the tree), objects registered
// here by name or found by objectName, the window and its focus. Each request gets one JSON
// line back, {"ok": true, ...} or {"ok": false, "error": "..."}. The probe only reads: a walk
// acts through real input, as a user does.
//
//   {"op":"window"}                                   ppp, size, screen position, focus, frames
//   {"op":"item","name":"a/b","props":["checked"]}    one item's state; "found": false if absent
//   {"op":"items","names":["x","y"],"props":[...]}    several at once, in the asked order
//   {"op":"object","name":"Geo","depth":2}            every Q_PROPERTY (a model adds "rows")
//   {"op":"focus"}                                    the item with the active focus
//   {"op":"repaint"}                                  asks for a frame; "frames" before it
class TestProbe : public QObject
{
    Q_OBJECT
public:
    // A probe for the window when the environment asks for one, else nullptr.
    static TestProbe* fromEnvironment(QQuickWindow* window);

    TestProbe(QQuickWindow* window, const QString& socketPath);
    ~TestProbe() override;

    bool listening() const;
    // The object answers to "object" requests under this name (before any objectName match).
    void registerObject(const QString& name, QObject* object);
    // A QML singleton of the window's engine, created on first use like QML does.
    void registerSingleton(const QString& name, const QString& uri, const QString& typeName);

    // One request in, one answer out: the socket's work, open to tests.
    QJsonObject answer(const QJsonObject& request);

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    QJsonObject windowState() const;
    QJsonObject itemState(const QString& path, const QStringList& props) const;
    QJsonObject objectState(const QString& name, int depth) const;
    QObject* findObject(const QString& name) const;

    QPointer<QQuickWindow> m_window;
    QLocalServer* m_server = nullptr;
    QHash<QString, QPointer<QObject>> m_objects;
    QHash<QString, QPair<QString, QString>> m_singletons;
    std::atomic<int> m_frames{0};
};

} // namespace ui
