// SPDX-License-Identifier: AGPL-3.0-or-later
#include "astro/localzone.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace astro {
namespace localzone {

namespace {

constexpr qint64 Day = 86400;
// Sampling step when a year is read: no zone changes its offset twice within it.
constexpr qint64 Step = 6 * 3600;
// Offsets lie within a day of UTC (Samoa's jump across the date line is 24 hours).
constexpr qint64 Reach = 2 * Day;

struct Transition
{
    qint64 at = 0; // UTC seconds
    int offset = 0; // from then on
};

// One year's offsets, a day of margin on either side.
struct Year
{
    int offsetBefore = 0;
    std::vector<Transition> transitions;

    int offsetAt(qint64 t) const
    {
        const auto it = std::upper_bound(
            transitions.begin(), transitions.end(), t,
            [](qint64 value, const Transition& tr) { return value < tr.at; });
        return it == transitions.begin() ? offsetBefore : std::prev(it)->offset;
    }
};

// Days since the epoch -> civil year (proleptic Gregorian, astronomical numbering).
qint64 yearOfDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Days since the epoch of 1 January of an astronomical year.
qint64 daysOfYearStart(qint64 year)
{
    const qint64 y = year - 1; // March-based year holding 1 January
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = 306; // 1 January counted from 1 March
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int libraryOffset(qint64 t)
{
    const std::time_t seconds = std::time_t(t);
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) {
        return 0;
    }
    return int(fields.tm_gmtoff);
}

std::shared_ptr<const Year> readYear(qint64 year)
{
    auto result = std::make_shared<Year>();
    const qint64 from = daysOfYearStart(year) * Day - Day;
    const qint64 to = daysOfYearStart(year + 1) * Day + Day;
    result->offsetBefore = libraryOffset(from);
    int current = result->offsetBefore;
    for (qint64 t = from; t < to; t += Step) {
        const qint64 next = std::min(t + Step, to);
        const int offset = libraryOffset(next);
        if (offset == current) {
            continue;
        }
        // The first second of the new offset.
        qint64 low = t;
        qint64 high = next;
        while (high - low > 1) {
            const qint64 mid = low + (high - low) / 2;
            (libraryOffset(mid) == current ? low : high) = mid;
        }
        result->transitions.push_back({high, offset});
        current = offset;
    }
    return result;
}

std::mutex mutex;
std::atomic<int> generation{0};

std::unordered_map<qint64, std::shared_ptr<const Year>>& years()
{
    static std::unordered_map<qint64, std::shared_ptr<const Year>> map;
    return map;
}

QTimeZone& storedZone()
{
    static QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

std::shared_ptr<const Year> yearOf(qint64 utcSeconds)
{
    const qint64 days = utcSeconds >= 0 ? utcSeconds / Day : -((-utcSeconds + Day - 1) / Day);
    const qint64 year = yearOfDays(days);
    // Most conversions of a thread fall in the year it asked for last.
    thread_local qint64 lastYear = 0;
    thread_local int lastGeneration = -1;
    thread_local std::shared_ptr<const Year> last;
    const int current = generation.load();
    if (last && lastYear == year && lastGeneration == current) {
        return last;
    }
    std::shared_ptr<const Year> found;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& map = years();
        const auto it = map.find(year);
        if (it != map.end()) {
            found = it->second;
        }
    }
    if (!found) {
        // Read outside the lock: another thread may read the same year at once, to the
        // same result.
        found = readYear(year);
        std::lock_guard<std::mutex> lock(mutex);
        years().emplace(year, found);
    }
    last = found;
    lastYear = year;
    lastGeneration = current;
    return found;
}

class Watcher : public QObject
{
public:
    Watcher()
    {
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &Watcher::changed);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &Watcher::changed);
        m_watcher.addPath(QStringLiteral("/etc"));
        watchFile();
    }

private:
    void watchFile()
    {
        const QString file = QStringLiteral("/etc/localtime");
        if (QFileInfo::exists(file) && !m_watcher.files().contains(file)) {
            m_watcher.addPath(file);
        }
    }

    void changed()
    {
        // Replacing the link drops the file from the watch: take it up again.
        watchFile();
        const QFileInfo info(QStringLiteral("/etc/localtime"));
        const QString target = info.symLinkTarget();
        const QDateTime modified = info.lastModified();
        if (target == m_target && modified == m_modified) {
            return;
        }
        m_target = target;
        m_modified = modified;
        tzset(); // the C library reads the zone again
        reset();
    }

    QFileSystemWatcher m_watcher;
    QString m_target = QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget();
    QDateTime m_modified = QFileInfo(QStringLiteral("/etc/localtime")).lastModified();
};

} // namespace

int offsetAt(qint64 utcSeconds)
{
    return yearOf(utcSeconds)->offsetAt(utcSeconds);
}

bool utcFromLocal(qint64 wallSeconds, qint64& utcSeconds)
{
    // Every offset in force within reach of the wall-clock time is a candidate; the time is
    // exact when just one of them maps back onto itself.
    int candidates[8];
    int count = 0;
    const auto add = [&](int offset) {
        if (std::find(candidates, candidates + count, offset) == candidates + count && count < 8) {
            candidates[count++] = offset;
        }
    };
    for (qint64 t = wallSeconds - Reach; t <= wallSeconds + Reach; t += Reach) {
        const std::shared_ptr<const Year> year = yearOf(t);
        add(year->offsetAt(wallSeconds - Reach));
        for (const Transition& tr : year->transitions) {
            if (tr.at >= wallSeconds - Reach && tr.at <= wallSeconds + Reach) {
                add(tr.offset);
            }
        }
    }
    int solutions = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 utc = wallSeconds - candidates[i];
        if (offsetAt(utc) == candidates[i]) {
            utcSeconds = utc;
            ++solutions;
        }
    }
    return solutions == 1;
}

void watchSystemZone()
{
    static std::once_flag once;
    auto* app = QCoreApplication::instance();
    // With TZ set the C library never looks at /etc/localtime.
    if (app == nullptr || QThread::currentThread() != app->thread() || qEnvironmentVariableIsSet("TZ")) {
        return;
    }
    std::call_once(once, [app] { (new Watcher)->setParent(app); });
}

void reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    years().clear();
    storedZone() = QTimeZone::systemTimeZone();
    ++generation;
}

QTimeZone systemZone()
{
    std::lock_guard<std::mutex> lock(mutex);
    return storedZone();
}

} // namespace localzone
} // namespace astro
