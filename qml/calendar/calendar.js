// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library
.import "../js/util.js" as Util
.import "../js/lunar.js" as Lunar

var daysPerWeek = 7;
var weeksPerMonth = 6;
var cellCount = daysPerWeek * weeksPerMonth;
var maximumResults = 10;

// The calendar day of a date from the model, at local noon. A C++ day that arrives as a
// plain date reads as midnight UTC (the evening before, west of Greenwich); a day at local
// noon reads with local getters. Both are accepted.
function modelDay(value) {
    if (!value)
        return new Date(NaN);
    var d = new Date(value);
    if (isNaN(d.getTime()))
        return d;
    if (d.getUTCHours() === 0 && d.getUTCMinutes() === 0 && d.getUTCSeconds() === 0
            && d.getUTCMilliseconds() === 0)
        return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), 12, 0, 0, 0);
    return Util.dayAtNoon(d);
}

// The Monday that opens the grid of month's month: 1 to 7 days before the 1st, so a month
// that begins on a Monday shows a whole week of the month before.
function gridStart(month) {
    var first = Util.addMonths(month, 0);
    var back = (first.getDay() + 6) % 7;
    return Util.addDays(first, -(back === 0 ? 7 : back));
}

function cellDay(month, index) {
    return Util.addDays(gridStart(month), index);
}

function lunarDayText(first, second) {
    return first === second ? String(first) : first + "-" + second;
}

// One glyph, or two when the Moon changes sign during the day.
function zodiacText(first, second) {
    var text = Lunar.zodiacIcon(first);
    if (second !== first)
        text += Lunar.zodiacIcon(second);
    return text;
}

function clock(date) {
    if (!date || isNaN(date.getTime()))
        return "";
    return Util.pad2(date.getHours()) + ":" + Util.pad2(date.getMinutes());
}

function voidText(start, end, zodiac) {
    if (zodiac < 0)
        return "";
    return clock(start) + " - " + clock(end);
}

// The request of the search form's four selections: "Any" is lunar day 0 and sign -1.
function searchRequest(from, moonDayIndex, signIndex, resultsIndex) {
    return {
        from: from,
        lunarDay: Math.max(0, moonDayIndex),
        zodiac: signIndex - 1,
        results: resultsIndex + 1
    };
}

// Both halves of the lunation read as the lit part: 100 at full moon, 0 at new moon.
function phasePercent(phase) {
    return Math.round(phase <= 0.5 ? phase * 200 : (1 - phase) * 200);
}

function isRising(phase) {
    return phase <= 0.5;
}

// The slot that takes result number index (0 first): the first goes to the bottom slot and
// every later one above it, so the list reads newest first.
function resultSlot(index) {
    return maximumResults - 1 - Math.min(index, maximumResults - 1);
}

function isoDay(date) {
    if (!date || isNaN(date.getTime()))
        return "";
    return date.getFullYear() + "-" + Util.pad2(date.getMonth() + 1) + "-" + Util.pad2(date.getDate());
}

function isoMinute(date) {
    if (!date || isNaN(date.getTime()))
        return "";
    return isoDay(date) + "T" + clock(date);
}
