// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/testprobe.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDateTime>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUrl>
#include <QVector3D>

#include <cmath>

namespace ui {

namespace {

// A model lists at most this many rows: enough for a month grid or a search, never a city list.
constexpr int maxModelRows = 200;

// Declared ahead because gadgetJson, modelRows and objectJson call back into it for nested values.
QJsonValue toJson(const QVariant& value, int depth);

// JSON has no NaN or infinity, so a non-finite double becomes null.
QJsonValue number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// ISO 8601 with the offset the value has, so the driver never guesses the zone.
QJsonValue dateTimeJson(const QDateTime& time)
{
    // An invalid date-time becomes null, not an empty string.
    if (!time.isValid()) {
        return {};
    }
    // Converting to its own offset turns a local or zoned time into a fixed-offset one, so the
    // string carries the offset: 10:00 at UTC+2 gives "...T10:00:00.000+02:00".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonObject rectJson(const QRectF& r)
{
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()}};
}

// Lists every property through the meta-object, inherited ones included since the index starts at
// 0; nested values get one level less depth.
QJsonObject gadgetJson(const QMetaObject* meta, const void* gadget, int depth)
{
    QJsonObject out;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        out.insert(QString::fromLatin1(p.name()), toJson(p.readOnGadget(gadget), depth - 1));
    }
    return out;
}

// Adds rows to an object objectJson has built: each row is the cell at column 0, keyed by every
// role name the model declares.
QJsonObject modelRows(const QAbstractItemModel* model, int depth, QJsonObject out)
{
    const QHash<int, QByteArray> roles = model->roleNames();
    // Rows are capped, but rowCount gives the full count, so 350 rows yield 200 entries and
    // rowCount 350.
    const int rows = std::min(model->rowCount(), maxModelRows);
    QJsonArray list;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        QJsonObject cell;
        for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
            cell.insert(QString::fromUtf8(role.value()), toJson(model->data(index, role.key()), depth));
        }
        list.append(cell);
    }
    out.insert(QStringLiteral("rowCount"), model->rowCount());
    out.insert(QStringLiteral("rows"), list);
    return out;
}

// Always names the class; depth decides how far properties expand, and expandItem lets a directly
// requested item expand too.
QJsonObject objectJson(const QObject* object, int depth, bool expandItem = false)
{
    QJsonObject out{{QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className())}};
    // Items have a dedicated request; as a value they are named, never expanded (their
    // parents and anchors would pull in the whole tree).
    if (depth <= 0 || (!expandItem && qobject_cast<const QQuickItem*>(object))) {
        out.insert(QStringLiteral("objectName"), object->objectName());
        return out;
    }
    const QMetaObject* meta = object->metaObject();
    // All readable properties from index 0, so inherited ones such as objectName come too, each
    // read at one depth less.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isReadable()) {
            continue;
        }
        out.insert(QString::fromLatin1(p.name()), toJson(p.read(object), depth - 1));
    }
    if (const auto* model = qobject_cast<const QAbstractItemModel*>(object)) {
        out = modelRows(model, depth - 1, out);
    }
    return out;
}

QJsonValue toJson(const QVariant& value, int depth)
{
    if (!value.isValid() || value.isNull()) {
        // A null QDateTime or QString is still a value of its kind; only invalid is "nothing".
        if (!value.isValid()) {
            return {};
        }
    }
    // The switch covers built-in types; anything it does not name falls through to the checks by
    // type flags below.
    const int type = value.userType();
    switch (type) {
    case QMetaType::Bool:
        return value.toBool();
    // Every integer type goes out as a JSON number, a double, so values are exact only up to 2^53.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toDouble();
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating point goes through number so NaN and infinity become null.
        return number(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QDateTime:
        return dateTimeJson(value.toDateTime());
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue();
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue();
    }
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QColor:
        // HexArgb puts alpha first: red at alpha 128 is "#80ff0000".
        return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}};
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return QJsonObject{{QStringLiteral("width"), s.width()}, {QStringLiteral("height"), s.height()}};
    }
    case QMetaType::QRect:
    case QMetaType::QRectF:
        return rectJson(value.toRectF());
    case QMetaType::QVector3D: {
        const auto v = value.value<QVector3D>();
        return QJsonArray{v.x(), v.y(), v.z()};
    }
    // Lists and maps keep the caller's depth; only object and gadget nesting use up a level.
    case QMetaType::QVariantList: {
        QJsonArray list;
        for (const QVariant& v : value.toList()) {
            list.append(toJson(v, depth));
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        QJsonObject map;
        const QVariantMap m = value.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            map.insert(it.key(), toJson(it.value(), depth));
        }
        return map;
    }
    default:
        break;
    }
    // A QJSValue is turned into its QVariant form and converted again, so a script array or object
    // comes out as a list or map.
    if (type == qMetaTypeId<QJSValue>()) {
        return toJson(value.value<QJSValue>().toVariant(), depth);
    }
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
    // Object pointers get the current depth; objectJson stops at 0 and only names items. A null
    // pointer is null.
    if (flags & QMetaType::PointerToQObject) {
        const QObject* object = value.value<QObject*>();
        return object ? QJsonValue(objectJson(object, depth)) : QJsonValue();
    }
    // A gadget without a meta-object falls through to the conversions below.
    if (flags & QMetaType::IsGadget) {
        if (const QMetaObject* meta = QMetaType::metaObjectForType(type)) {
            return gadgetJson(meta, value.constData(), depth);
        }
    }
    if (flags & QMetaType::IsEnumeration) {
        return value.toInt();
    }
    const QByteArray name = QMetaType::typeName(type);
    if (name.startsWith("QQmlListProperty")) {
        return {};
    }
    // A type that converts to a list but not a string becomes an array; one that converts to both
    // becomes a string below.
    if (value.canConvert<QVariantList>() && !value.canConvert<QString>()) {
        return toJson(QVariant(value.toList()), depth);
    }
    if (value.canConvert<QString>()) {
        return value.toString();
    }
    return QString::fromLatin1(name);
}

// What lies under an object: its child items, a window's content, and its plain children
// (a drop-down window declared inside an item is one of those).
QObjectList below(QObject* object)
{
    QObjectList out;
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            out.append(child);
        }
    }
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        out.append(window->contentItem());
    }
    // The check keeps an object that is both a child item and a child from being listed twice.
    for (QObject* child : object->children()) {
        if (!out.contains(child)) {
            out.append(child);
        }
    }
    return out;
}

// Every object named NAME under any of ROOTS, in tree order, each once.
QObjectList findNamed(const QObjectList& roots, const QString& name)
{
    QObjectList found;
    QSet<QObject*> seen;
    QObjectList stack;
    // Both lists are pushed reversed so the first root's first child pops first, giving a
    // pre-order walk; roots themselves are never matched.
    for (auto it = roots.crbegin(); it != roots.crend(); ++it) {
        const QObjectList kids = below(*it);
        for (auto k = kids.crbegin(); k != kids.crend(); ++k) {
            stack.append(*k);
        }
    }
    while (!stack.isEmpty()) {
        QObject* object = stack.takeLast();
        // The seen set stops repeat visits when subtrees overlap, as when one match of a path step
        // lies inside another.
        if (!object || seen.contains(object)) {
            continue;
        }
        seen.insert(object);
        // The walk continues below a match, so nested objects of the same name are all found.
        if (object->objectName() == name) {
            found.append(object);
        }
        const QObjectList kids = below(object);
        for (auto k = kids.crbegin(); k != kids.crend(); ++k) {
            stack.append(*k);
        }
    }
    return found;
}

// An item needs its effective visibility and a visible window; opacity is not considered, and a
// plain QObject never counts.
bool shown(QObject* object)
{
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        return item->isVisible() && item->window() && item->window()->isVisible();
    }
    if (auto* window = qobject_cast<QWindow*>(object)) {
        return window->isVisible();
    }
    return false;
}

// Multiplies opacities up the parent chain: 0.5 inside 0.5 gives 0.25. The window's opacity is not
// included.
double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1.0;
    for (; item; item = item->parentItem()) {
        opacity *= item->opacity();
    }
    return opacity;
}

// Named ancestors from the root down, unnamed ones skipped, in the slash form item requests take.
QString itemPath(const QQuickItem* item)
{
    QStringList names;
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty()) {
            names.prepend(item->objectName());
        }
    }
    return names.join(QLatin1Char('/'));
}

} // namespace

// Null when the variable is unset or empty, there is no window, or the socket cannot be opened; a
// returned probe is a child of the window.
TestProbe* TestProbe::fromEnvironment(QQuickWindow* window)
{
    const QString path = qEnvironmentVariable("QUILLARET_TEST_PROBE");
    if (path.isEmpty() || !window) {
        return nullptr;
    }
    auto* probe = new TestProbe(window, path);
    if (!probe->listening()) {
        delete probe;
        return nullptr;
    }
    return probe;
}

TestProbe::TestProbe(QQuickWindow* window, const QString& socketPath)
    : QObject(window)
    , m_window(window)
    , m_server(new QLocalServer(this))
{
    // Counted on the render thread, read on this one.
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; }, Qt::DirectConnection);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left at this path would make listen fail, so it is removed first.
    QLocalServer::removeServer(socketPath);
    // On failure no connection handler is set, so listening() is false and fromEnvironment
    // discards the probe.
    if (!m_server->listen(socketPath)) {
        qWarning("test probe: cannot listen on %s: %s", qPrintable(socketPath),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TestProbe::accept);
}

TestProbe::~TestProbe() = default;

bool TestProbe::listening() const
{
    return m_server->isListening();
}

// Held by QPointer: once the object dies the name reads null and findObject falls back to
// singletons and names. A repeated name replaces the earlier object.
void TestProbe::registerObject(const QString& name, QObject* object)
{
    m_objects.insert(name, object);
}

// Only URI and type name are kept; findObject resolves them at each request.
void TestProbe::registerSingleton(const QString& name, const QString& uri, const QString& typeName)
{
    m_singletons.insert(name, {uri, typeName});
}

void TestProbe::accept()
{
    // One signal may stand for several pending connections, so all are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestProbe::readFrom(QLocalSocket* socket)
{
    // Only whole lines are handled; a partial request stays buffered until its newline arrives,
    // and one readyRead may carry several.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        QJsonObject reply;
        // Every line gets one reply, so a malformed or empty line still answers with ok false.
        if (!doc.isObject()) {
            reply = {{QStringLiteral("ok"), false},
                     {QStringLiteral("error"), QStringLiteral("not a JSON object: %1").arg(error.errorString())}};
        } else {
            reply = answer(doc.object());
        }
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
}

QJsonObject TestProbe::answer(const QJsonObject& request)
{
    const QString op = request.value(QStringLiteral("op")).toString();
    // Entries that are not strings become empty names.
    QStringList props;
    for (const QJsonValue& p : request.value(QStringLiteral("props")).toArray()) {
        props.append(p.toString());
    }
    QJsonObject reply;
    if (!m_window) {
        reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no window")}};
    } else if (op == QLatin1String("window")) {
        reply = windowState();
    } else if (op == QLatin1String("item")) {
        reply = itemState(request.value(QStringLiteral("name")).toString(), props);
    } else if (op == QLatin1String("items")) {
        QJsonArray list;
        for (const QJsonValue& name : request.value(QStringLiteral("names")).toArray()) {
            list.append(itemState(name.toString(), props));
        }
        reply = {{QStringLiteral("items"), list}};
    } else if (op == QLatin1String("object")) {
        reply = objectState(request.value(QStringLiteral("name")).toString(),
                            request.value(QStringLiteral("depth")).toInt(2));
    } else if (op == QLatin1String("focus")) {
        QQuickItem* focus = m_window->activeFocusItem();
        // An empty path makes itemState read the active focus item itself; this lookup only
        // decides found.
        reply = focus ? itemState(QString(), props) : QJsonObject{{QStringLiteral("found"), false}};
    } else if (op == QLatin1String("repaint")) {
        // The count is taken before update() asks for a frame, so the driver waits for a later
        // count to exceed it.
        reply = {{QStringLiteral("frames"), m_frames.load()}};
        m_window->update();
    } else {
        reply = {{QStringLiteral("ok"), false},
                 {QStringLiteral("error"), QStringLiteral("unknown op '%1'").arg(op)}};
    }
    // Failing handlers set ok false themselves; others, found-false answers included, get ok true,
    // and the id is echoed unchanged so replies pair with requests.
    if (!reply.contains(QStringLiteral("ok"))) {
        reply.insert(QStringLiteral("ok"), true);
    }
    if (request.contains(QStringLiteral("id"))) {
        reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    }
    return reply;
}

QJsonObject TestProbe::windowState() const
{
    // Without a ppp property on the window, ppp is 1 and points equal pixels.
    const double ppp = m_window->property("ppp").isValid() ? m_window->property("ppp").toDouble() : 1.0;
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    QJsonObject focus{{QStringLiteral("found"), false}};
    if (QQuickItem* item = m_window->activeFocusItem()) {
        focus = {{QStringLiteral("found"), true},
                 {QStringLiteral("name"), item->objectName()},
                 {QStringLiteral("class"), QString::fromLatin1(item->metaObject()->className())},
                 {QStringLiteral("path"), itemPath(item)}};
    }
    // winId is a string, which keeps a 64-bit id exact; widthPoints at 1272 px and ppp 1.25 is
    // 1017.6. Scale fields are null when the window lacks them.
    return {{QStringLiteral("title"), m_window->title()},
            {QStringLiteral("winId"), QString::number(m_window->winId())},
            {QStringLiteral("ppp"), ppp},
            {QStringLiteral("scale"), toJson(m_window->property("scale"), 0)},
            {QStringLiteral("scaleIndex"), toJson(m_window->property("scaleIndex"), 0)},
            {QStringLiteral("width"), m_window->width()},
            {QStringLiteral("height"), m_window->height()},
            {QStringLiteral("widthPoints"), m_window->width() / ppp},
            {QStringLiteral("heightPoints"), m_window->height() / ppp},
            {QStringLiteral("screen"), rectJson(QRectF(origin, m_window->size()))},
            {QStringLiteral("visible"), m_window->isVisible()},
            {QStringLiteral("active"), m_window->isActive()},
            {QStringLiteral("exposed"), m_window->isExposed()},
            {QStringLiteral("frames"), m_frames.load()},
            {QStringLiteral("focus"), focus}};
}

QJsonObject TestProbe::itemState(const QString& path, const QStringList& props) const
{
    QObject* object = nullptr;
    int matches = 0;
    // An empty path means the item with active focus, as the focus op uses.
    if (path.isEmpty()) {
        object = m_window->activeFocusItem();
        matches = object ? 1 : 0;
    } else {
        QObjectList roots{m_window.data()};
        // Each segment is searched below all matches of the one before; empty segments drop, so
        // "/a//b" means "a/b".
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            roots = findNamed(roots, name);
        }
        matches = roots.size();
        // Of several, the one on screen: the pages keep their hidden siblings alive.
        for (QObject* candidate : roots) {
            if (shown(candidate)) {
                object = candidate;
                break;
            }
        }
        if (!object && !roots.isEmpty()) {
            object = roots.first();
        }
    }
    if (!object) {
        return {{QStringLiteral("found"), false}, {QStringLiteral("name"), path}};
    }

    const double ppp = m_window->property("ppp").isValid() ? m_window->property("ppp").toDouble() : 1.0;
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    QJsonObject out{{QStringLiteral("found"), true},
                    {QStringLiteral("name"), path},
                    {QStringLiteral("matches"), matches},
                    {QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className())},
                    {QStringLiteral("visible"), shown(object)}};
    QRectF screen;
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // The item's bounds in scene coordinates, moved by its own window's screen origin, so an
        // item in a popup window gets that window's position.
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QQuickWindow* window = item->window();
        const QPoint at = window ? window->mapToGlobal(QPoint(0, 0)) : origin;
        screen = scene.translated(at);
        out.insert(QStringLiteral("enabled"), item->isEnabled());
        out.insert(QStringLiteral("opacity"), effectiveOpacity(item));
        out.insert(QStringLiteral("activeFocus"), item->hasActiveFocus());
        out.insert(QStringLiteral("inMainWindow"), window == m_window);
        out.insert(QStringLiteral("path"), itemPath(item));
    } else if (auto* window = qobject_cast<QWindow*>(object)) {
        screen = QRectF(window->mapToGlobal(QPoint(0, 0)), window->size());
        out.insert(QStringLiteral("enabled"), true);
        out.insert(QStringLiteral("opacity"), window->opacity());
        out.insert(QStringLiteral("activeFocus"), window->isActive());
        out.insert(QStringLiteral("inMainWindow"), false);
    }
    // px is relative to the main window and rect is px in ppp units: screen x 300 with the window
    // at 100 gives px 200 and, at ppp 1.25, rect x 160.
    const QRectF pixels = screen.translated(-origin);
    out.insert(QStringLiteral("screen"), rectJson(screen));
    out.insert(QStringLiteral("px"), rectJson(pixels));
    out.insert(QStringLiteral("rect"), rectJson(QRectF(pixels.topLeft() / ppp, pixels.size() / ppp)));

    const QVariant text = object->property("text");
    if (text.isValid()) {
        out.insert(QStringLiteral("text"), toJson(text, 1));
    }
    QJsonObject asked;
    for (const QString& name : props) {
        // Each asked property is read at depth 2; a name the object lacks reads as an invalid
        // variant and comes back null.
        asked.insert(name, toJson(object->property(name.toUtf8().constData()), 2));
    }
    out.insert(QStringLiteral("props"), asked);
    return out;
}

// Looks up registered objects, then singletons, then the first objectName match below the window
// in tree order.
QObject* TestProbe::findObject(const QString& name) const
{
    if (QObject* object = m_objects.value(name)) {
        return object;
    }
    // A singleton name never falls through to the objectName search, even when its type cannot be
    // resolved.
    const auto singleton = m_singletons.constFind(name);
    if (singleton != m_singletons.cend()) {
        QQmlEngine* engine = nullptr;
        if (auto* view = qobject_cast<QQuickView*>(m_window.data())) {
            engine = view->engine();
        } else {
            engine = qmlEngine(m_window->contentItem());
        }
        // Looked up at version 1.0; qmlTypeId gives -1 for an unregistered type, and then nothing
        // is found.
        const int type = qmlTypeId(singleton->first.toUtf8().constData(), 1, 0,
                                   singleton->second.toUtf8().constData());
        if (engine && type >= 0) {
            return engine->singletonInstance<QObject*>(type);
        }
        return nullptr;
    }
    const QObjectList found = findNamed({m_window.data()}, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Depth is at least 1 and items expand too: depth 2 lists the properties, expands object-valued
// ones, and only names objects inside those.
QJsonObject TestProbe::objectState(const QString& name, int depth) const
{
    QObject* object = findObject(name);
    if (!object) {
        return {{QStringLiteral("found"), false}, {QStringLiteral("name"), name}};
    }
    return {{QStringLiteral("found"), true},
            {QStringLiteral("name"), name},
            {QStringLiteral("value"), objectJson(object, std::max(1, depth), true)}};
}

} // namespace ui
