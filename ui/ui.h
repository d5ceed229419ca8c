// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QFont>
#include <QPoint>
#include <QQuickView>
#include <QRect>
#include <QStringList>

class QQuickItem;

// The main window, and at the same time the QML singleton "UI". Qt's own high-density scaling
// is off, so the window scales itself: the user picks 100, 125 or 150 %, that becomes a point
// size of the reference font "Arial", and its pixel size over 13 is ppp, the factor QML
// multiplies every length by. Geometry (in unscaled units), scale and window state are kept
// between runs. The utilities for QML live in utilities.cpp.
class UI : public QQuickView
{
    Q_OBJECT
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(double ppp READ ppp NOTIFY pppChanged)
    Q_PROPERTY(int scaleIndex READ scaleIndex WRITE setScaleIndex NOTIFY scaleIndexChanged)
    Q_PROPERTY(QStringList scaleOptions READ scaleOptions NOTIFY scaleOptionsChanged)
    Q_PROPERTY(int unscaledWidth READ unscaledWidth NOTIFY unscaledWidthChanged)
    Q_PROPERTY(int unscaledHeight READ unscaledHeight NOTIFY unscaledHeightChanged)
    Q_PROPERTY(int storedWindowState READ storedWindowState NOTIFY storedWindowStateChanged)
    Q_PROPERTY(int storedScaleIndex READ storedScaleIndex NOTIFY storedScaleIndexChanged)
    Q_PROPERTY(int storedMinimumWidth READ storedMinimumWidth NOTIFY storedMinimumWidthChanged)
    Q_PROPERTY(int storedMinimumHeight READ storedMinimumHeight NOTIFY storedMinimumHeightChanged)
    Q_PROPERTY(QRect storedGeometry READ storedGeometry NOTIFY storedGeometryChanged)
    Q_PROPERTY(QString messageBoxTitle READ messageBoxTitle NOTIFY messageBoxTitleChanged)
    Q_PROPERTY(QString messageBoxInfo READ messageBoxInfo NOTIFY messageBoxInfoChanged)
    Q_PROPERTY(bool messageBoxVisible READ messageBoxVisible NOTIFY messageBoxVisibleChanged)
public:
    // Throws std::bad_alloc while another instance is alive; the first one becomes instance().
    UI();
    ~UI() override;

    static UI* instance();
    static void registerTypes();

    // Sets up the engine, loads the interface, restores geometry, scale and state, shows.
    void init();

    double scale() const { return m_scale; }
    double ppp() const;
    int scaleIndex() const { return m_scaleIndex; }
    // Out-of-range choices are clamped; a choice the screen cannot hold is lowered.
    void setScaleIndex(int index);
    QStringList scaleOptions() const { return m_scaleOptions; }
    int unscaledWidth() const { return m_unscaledWidth; }
    int unscaledHeight() const { return m_unscaledHeight; }

    QRect storedGeometry() const;
    int storedScaleIndex() const;
    int storedWindowState() const;
    int storedMinimumWidth() const;
    int storedMinimumHeight() const;
    // Applies r, kept on the desktop, and stores it in unscaled units.
    void setStoredGeometry(QRect r);

    int pixelSize() const;
    int pointSize() const;
    double physicalDotsPerInch() const;

    QString messageBoxTitle() const { return m_messageBoxTitle; }
    QString messageBoxInfo() const { return m_messageBoxInfo; }
    bool messageBoxVisible() const { return m_messageBoxVisible; }

    Q_INVOKABLE void showMessageBox(const QString& title, const QString& message);
    Q_INVOKABLE void hideMessageBox();
    Q_INVOKABLE QPoint getAbsolutePosition(QQuickItem* item) const;
    Q_INVOKABLE QDateTime localTime() const;
    Q_INVOKABLE QString formatDateTime(const QDateTime& value, const QString& format) const;
    Q_INVOKABLE QString formatDegrees(double angle) const;
    Q_INVOKABLE bool equalNoCase(const QString& a, const QString& b) const;
    Q_INVOKABLE QString getClipboardText() const;
    Q_INVOKABLE int fontSize(int size) const;
    // The data credits shipped beside the program (res/CREDITS), for the settings page's
    // About line; a short note naming the file when it cannot be read.
    Q_INVOKABLE QString credits() const;
    // Test seam for window walks: with QUILLARET_TEST_REPORT naming a file, appends one JSON
    // line {"key": key, "value": value} to it; otherwise does nothing.
    Q_INVOKABLE void testReport(const QString& key, const QVariant& value) const;

signals:
    void scaleChanged(double scale);
    void pppChanged(double ppp);
    void scaleIndexChanged(int scaleIndex);
    void scaleOptionsChanged(const QStringList& scaleOptions);
    void unscaledWidthChanged(int unscaledWidth);
    void unscaledHeightChanged(int unscaledHeight);
    void storedWindowStateChanged(int storedWindowState);
    void storedScaleIndexChanged(int storedScaleIndex);
    void storedMinimumWidthChanged(int storedMinimumWidth);
    void storedMinimumHeightChanged(int storedMinimumHeight);
    void storedGeometryChanged(const QRect& storedGeometry);
    void messageBoxTitleChanged(const QString& messageBoxTitle);
    void messageBoxInfoChanged(const QString& messageBoxInfo);
    void messageBoxVisibleChanged(bool messageBoxVisible);
    void geometryChanged(int);

protected:
    bool event(QEvent* e) override;

private slots:
    void scaleUpdate(double);
    void windowStateUpdate(Qt::WindowState state);
    void geometryUpdate(int);

private:
    void calculateScale();
    void reportOpenGL();

    QFont m_referenceFont{QStringLiteral("Arial"), 10};
    bool m_initialising = true;
    bool m_frameKnown = false;
    double m_scale = 1.0;
    double m_windowPpp = 1.0;
    QStringList m_scaleOptions;
    int m_scaleIndex = -1;
    QString m_messageBoxTitle;
    QString m_messageBoxInfo;
    bool m_messageBoxVisible = false;
    int m_unscaledWidth = 0;
    int m_unscaledHeight = 0;
};
