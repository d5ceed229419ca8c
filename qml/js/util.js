// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library

// Screen position of item: its offsets up the parent chain plus the window's own position.
function getAbsolutePosition(window, item) {
    if (!window || !item)
        return Qt.point(0, 0);
    var x = window.x;
    var y = window.y;
    for (var i = item; i; i = i.parent) {
        x += i.x;
        y += i.y;
    }
    return Qt.point(x, y);
}

// A calendar day as a JavaScript date at local noon. Noon exists on every day (zone
// changes happen at night), so the day reads the same in every zone and both ways across
// the C++ boundary. Accepts a JavaScript date or anything Date() takes.
function dayAtNoon(value) {
    var d = new Date(value);
    if (isNaN(d.getTime()))
        return new Date(NaN);
    return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 12, 0, 0, 0);
}

function sameDay(a, b) {
    if (!a || !b)
        return false;
    return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth()
            && a.getDate() === b.getDate();
}

function sameMonth(a, b) {
    if (!a || !b)
        return false;
    return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth();
}

// The first day of the month delta months away from date, at noon.
function addMonths(date, delta) {
    return new Date(date.getFullYear(), date.getMonth() + delta, 1, 12, 0, 0, 0);
}

// The same clock time on the calendar day delta days away: stepping by 24 hours would
// drift by one across a daylight-saving change.
function addDays(date, delta) {
    return new Date(date.getFullYear(), date.getMonth(), date.getDate() + delta,
                    date.getHours(), date.getMinutes(), 0, 0);
}

function pad2(n) {
    return (n < 10 ? "0" : "") + n;
}

// Strict parsing of "MM/dd/yyyy" (blanks around "/" allowed) with an optional "hh:mm".
// Returns an invalid date for anything else, including days that do not exist.
function parseDate(text, withTime) {
    var re = withTime
            ? /^\s*(\d{1,2})\s*\/\s*(\d{1,2})\s*\/\s*(\d{4})\s+(\d{1,2}):(\d{2})\s*$/
            : /^\s*(\d{1,2})\s*\/\s*(\d{1,2})\s*\/\s*(\d{4})\s*$/;
    var m = re.exec(text);
    if (!m)
        return new Date(NaN);
    var month = parseInt(m[1], 10) - 1;
    var day = parseInt(m[2], 10);
    var year = parseInt(m[3], 10);
    var hours = withTime ? parseInt(m[4], 10) : 12;
    var minutes = withTime ? parseInt(m[5], 10) : 0;
    if (month < 0 || month > 11 || day < 1 || day > 31 || hours > 23 || minutes > 59)
        return new Date(NaN);
    var d = new Date(year, month, day, hours, minutes, 0, 0);
    // Reject rollovers such as 02/30.
    if (d.getFullYear() !== year || d.getMonth() !== month || d.getDate() !== day)
        return new Date(NaN);
    return d;
}

function formatDate(date) {
    return pad2(date.getMonth() + 1) + "/" + pad2(date.getDate()) + "/" + date.getFullYear();
}
