// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/ui.h"

#include "global/fileutil.h"
#include "global/object.h"
#include "global/platform.h"
#include "ui/geometry.h"
#include "ui/logging.h"

#include <QDebug>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <new>

namespace {

QPointer<UI> s_instance;

// The design size of the interface, in units of ppp pixels.
constexpr int minimumUnitsWidth = 1018;
constexpr int minimumUnitsHeight = 560;
// "Arial" 10 pt measures 13 px at 96 dpi: the pixel size at which ppp is 1.
constexpr double referencePixels = 13.0;

const QRect defaultGeometry(0, 0, 1018, 600);
const QString windowGroup = QStringLiteral("window");
const QString debugGroup = QStringLiteral("debug");

QVariant readSetting(const QString& group, const QString& key, const QVariant& fallback)
{
    QSettings* settings = Global()->settings();
    if (!settings) {
        return fallback;
    }
    settings->beginGroup(group);
    const QVariant value = settings->value(key, fallback);
    settings->endGroup();
    return value;
}

void writeSetting(const QString& group, const QString& key, const QVariant& value)
{
    QSettings* settings = Global()->settings();
    if (!settings) {
        return;
    }
    settings->beginGroup(group);
    settings->setValue(key, value);
    settings->endGroup();
}

// The system's own text density, snapped to the steps a user can have.
double systemStep(double density)
{
    if (density < 1.25) {
        return 1.0;
    }
    if (density < 1.5) {
        return 1.25;
    }
    if (density < 2.0) {
        return 1.5;
    }
    if (density < 2.5) {
        return 2.0;
    }
    if (density < 3.0) {
        return 2.5;
    }
    return 3.0;
}

} // namespace

UI::UI() : QQuickView(static_cast<QWindow*>(nullptr))
{
    if (s_instance) {
        throw std::bad_alloc();
    }
    s_instance = this;
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_windowPpp = pixelSize() / referencePixels;
    m_scaleOptions =
        QStringList{QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%")};
}

UI::~UI() = default;

UI* UI::instance()
{
    if (!s_instance) {
        new UI();
    }
    return s_instance;
}

void UI::registerTypes()
{
    qmlRegisterSingletonType<UI>("UI", 1, 0, "UI",
                                 [](QQmlEngine*, QJSEngine*) -> QObject* { return instance(); });
}

namespace {

// The program's fonts, read only when each is a plain file of sensible size: a FIFO or device
// in their place would hold the start in open() for good.
void loadFonts(const QString& folder)
{
    for (const char* name :
         {"fontawesome-webfont.ttf", "pt-sans.ttf", "pt-sans-bold.ttf", "quillaret.ttf"}) {
        const QString path = folder + QLatin1String(name);
        QString error;
        const QByteArray data = global::readRegularFile(path, 32 * 1024 * 1024, &error);
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qCWarning(lcUi).noquote()
                << QStringLiteral("cannot load the font %1: %2")
                       .arg(path, error.isEmpty() ? QStringLiteral("not a font") : error);
        }
    }
}

} // namespace

void UI::init()
{
    connect(this, &UI::scaleChanged, this, &UI::scaleUpdate);
    connect(this, &QWindow::windowStateChanged, this, &UI::windowStateUpdate);
    connect(this, &QWindow::xChanged, this, &UI::geometryUpdate);
    connect(this, &QWindow::yChanged, this, &UI::geometryUpdate);
    connect(this, &QWindow::widthChanged, this, &UI::geometryUpdate);
    connect(this, &QWindow::heightChanged, this, &UI::geometryUpdate);
    connect(this, &QQuickWindow::sceneGraphInitialized, this, &UI::reportOpenGL,
            Qt::DirectConnection);

    QGuiApplication::setFont(QFont(QStringLiteral("Arial"), static_cast<int>(m_scale * 10.0)));
    loadFonts(Global()->resourcePath() + QStringLiteral("fonts/"));

    rootContext()->setContextProperty(QStringLiteral("platform"), global::platform::name());
    // False in a build without the self-updater: its switch and dialog stay hidden.
    rootContext()->setContextProperty(QStringLiteral("updaterBuilt"), bool(QUILLARET_UPDATER));
    rootContext()->setContextProperty(
        QStringLiteral("resourcePath"),
        QUrl::fromLocalFile(Global()->resourcePath()).toString());
    setTitle(QStringLiteral("%1 %2 %3")
                 .arg(QStringLiteral("Tamvir"), QStringLiteral("Quillaret"), QStringLiteral("3")));
    setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setSurfaceType(QSurface::OpenGLSurface);
    qCDebug(lcUi).noquote() << QStringLiteral("font size: %1 px").arg(pixelSize());

    setGeometry(storedGeometry());
    // Read first: the call with 0 stores 0. It always rescales (the index was -1), even when
    // 0 is stored.
    const int storedIndex = storedScaleIndex();
    setScaleIndex(0);
    setScaleIndex(storedIndex);
    m_initialising = false;

    setWindowState(static_cast<Qt::WindowState>(storedWindowState()));
    if (windowState() == Qt::WindowMaximized) {
        showMaximized();
    } else if (windowState() == Qt::WindowFullScreen) {
        showFullScreen();
    } else {
        show();
    }
}

double UI::ppp() const
{
    return pixelSize() / referencePixels;
}

int UI::pixelSize() const
{
    return QFontInfo(QFont(QStringLiteral("Arial"), pointSize())).pixelSize();
}

int UI::pointSize() const
{
    return static_cast<int>(m_scale * 10.0);
}

double UI::physicalDotsPerInch() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0.0 : screens.first()->physicalDotsPerInch();
}

void UI::calculateScale()
{
    m_referenceFont = QFont(QStringLiteral("Arial"), 10);
    const double step = systemStep(QFontInfo(m_referenceFont).pixelSize() / referencePixels);
    const double option = m_scaleOptions.at(m_scaleIndex).left(3).toFloat() / 100.0;
    m_scale = option / step;
}

void UI::setScaleIndex(int index)
{
    index = qBound(0, index, m_scaleOptions.size() - 1);
    if (index == m_scaleIndex) {
        return;
    }
    const int oldIndex = m_scaleIndex;
    m_scaleIndex = index;

    // The screen the window will open on: the last one holding the stored top-left corner.
    const QPoint corner = storedGeometry().topLeft();
    QScreen* screen = QGuiApplication::primaryScreen();
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->availableGeometry().contains(corner)) {
            screen = candidate;
        }
    }

    calculateScale();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = frameMargins();
        while (m_scaleIndex > 0) {
            const double q = pixelSize() / referencePixels;
            const int height =
                static_cast<int>(q * minimumUnitsHeight + frame.top() + frame.bottom());
            const int width =
                static_cast<int>(q * minimumUnitsWidth + frame.left() + frame.right());
            if (height <= area.height() && width <= area.width()) {
                break;
            }
            --m_scaleIndex;
            calculateScale();
        }
    }

    writeSetting(windowGroup, QStringLiteral("scaleIndex"), m_scaleIndex);
    if (m_scaleIndex != oldIndex) {
        emit scaleChanged(m_scale);
    }
    emit scaleIndexChanged(m_scaleIndex);
}

void UI::scaleUpdate(double)
{
    const double n = pixelSize() / referencePixels;
    setMinimumSize(
        QSize(static_cast<int>(minimumUnitsWidth * n), static_cast<int>(minimumUnitsHeight * n)));
    const QRect g = geometry();
    const QSize size(qRound(g.width() / m_windowPpp * n), qRound(g.height() / m_windowPpp * n));
    setStoredGeometry(QRect(g.topLeft(), size));
    emit pppChanged(n);
    m_windowPpp = n;
}

QRect UI::storedGeometry() const
{
    const QRect r = readSetting(windowGroup, QStringLiteral("geometry"), defaultGeometry).toRect();
    // A hand-edited or damaged value must not open a window nobody can see or reach.
    constexpr int limit = 1 << 20;
    if (!r.isValid() || qAbs(r.x()) > limit || qAbs(r.y()) > limit || r.width() > limit ||
        r.height() > limit) {
        return defaultGeometry;
    }
    return r;
}

int UI::storedScaleIndex() const
{
    const int index = readSetting(windowGroup, QStringLiteral("scaleIndex"), 0).toInt();
    return qBound(0, index, m_scaleOptions.size() - 1);
}

int UI::storedWindowState() const
{
    const int state = readSetting(windowGroup, QStringLiteral("state"), 0).toInt();
    switch (state) {
    case Qt::WindowMaximized:
    case Qt::WindowFullScreen:
        return state;
    default:
        return Qt::WindowNoState;
    }
}

int UI::storedMinimumWidth() const
{
    return minimumUnitsWidth;
}

int UI::storedMinimumHeight() const
{
    return minimumUnitsHeight;
}

void UI::setStoredGeometry(QRect r)
{
    // A maximised or full-screen window keeps the last normal geometry stored.
    if (windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return;
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        r = ui::keepOnDesktop(r, primary->availableVirtualGeometry(), frameMargins());
    }
    setGeometry(r);

    // Rounded both ways (pixels to units here, units to pixels in scaleUpdate), so the size
    // survives any number of starts; truncating lost a unit per start at 125 and 150 %.
    const QRect applied = geometry();
    const double q = pixelSize() / referencePixels;
    writeSetting(
        windowGroup, QStringLiteral("geometry"),
        QRect(applied.topLeft(), QSize(qRound(applied.width() / q), qRound(applied.height() / q))));
}

void UI::geometryUpdate(int)
{
    const int width = static_cast<int>(this->width() / m_scale);
    const int height = static_cast<int>(this->height() / m_scale);
    const bool widthChanged = width != m_unscaledWidth;
    const bool heightChanged = height != m_unscaledHeight;
    m_unscaledWidth = width;
    m_unscaledHeight = height;
    if (widthChanged) {
        emit unscaledWidthChanged(width);
    }
    if (heightChanged) {
        emit unscaledHeightChanged(height);
    }
}

void UI::windowStateUpdate(Qt::WindowState state)
{
    if (m_initialising) {
        return;
    }
    // A window is never restored minimised.
    writeSetting(windowGroup, QStringLiteral("state"),
                 static_cast<int>(state == Qt::WindowMinimized ? Qt::WindowNoState : state));
}

bool UI::event(QEvent* e)
{
    if (e->type() == QEvent::Close) {
        setStoredGeometry(geometry());
        if (QSettings* settings = Global()->settings()) {
            settings->sync();
        }
    } else if (e->type() == QEvent::Expose && !m_frameKnown && isExposed()) {
        // On X11 the frame exists only once the window manager has framed the shown window;
        // now it can be kept on the desktop too.
        m_frameKnown = true;
        if (!frameMargins().isNull()) {
            QTimer::singleShot(0, this, [this] { setStoredGeometry(geometry()); });
        }
    } else if (e->type() == QEvent::MouseButtonPress) {
        // A click beside a text field ends its editing.
        QQuickItem* item = activeFocusItem();
        if (item) {
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (!area.contains(static_cast<QMouseEvent*>(e)->localPos())) {
                item->setFocus(false);
            }
        }
    }
    return QQuickView::event(e);
}

void UI::reportOpenGL()
{
    // Runs where the scene graph starts, often its own render thread, with the context current.
    QString vendor;
    QString renderer;
    QString version;
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* gl = context->functions();
        const auto text = [gl](GLenum name) {
            const auto* value = reinterpret_cast<const char*>(gl->glGetString(name));
            return value ? QString::fromLatin1(value) : QString();
        };
        vendor = text(GL_VENDOR);
        renderer = text(GL_RENDERER);
        version = text(GL_VERSION);
    }
    qCDebug(lcUi).noquote() << QStringLiteral("OpenGL vendor: %1 renderer: %2 version: %3")
                                   .arg(vendor, renderer, version);

    // The settings store belongs to the GUI thread; the write is queued there.
    QMetaObject::invokeMethod(
        this,
        [vendor, renderer, version] {
            writeSetting(debugGroup, QStringLiteral("GLVendor"), vendor);
            writeSetting(debugGroup, QStringLiteral("GLRenderer"), renderer);
            writeSetting(debugGroup, QStringLiteral("GLVersion"), version);
        },
        Qt::QueuedConnection);
}
