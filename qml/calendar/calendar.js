// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library
.import "../js/util.js" as Util
.import "../js/lunar.js" as Lunar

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
