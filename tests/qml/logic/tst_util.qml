// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import "../../../qml/js/util.js" as Util
import "../../../qml/js/lunar.js" as Lunar

TestCase {
    name: "Util"

    function test_parseDate_data() {
        return [
            { tag: "plain", text: "05/01/2026", time: false, valid: true, y: 2026, m: 4, d: 1 },
            { tag: "blanks", text: "05 / 01 / 2026", time: false, valid: true, y: 2026, m: 4, d: 1 },
            { tag: "with time", text: "12/31/1999 23:59", time: true, valid: true, y: 1999, m: 11, d: 31 },
            { tag: "rollover", text: "02/30/2026", time: false, valid: false },
            { tag: "month 13", text: "13/01/2026", time: false, valid: false },
            { tag: "hour 24", text: "01/01/2026 24:00", time: true, valid: false },
            { tag: "words", text: "tomorrow", time: false, valid: false },
            { tag: "iso", text: "2026-05-01", time: false, valid: false },
            { tag: "empty", text: "", time: false, valid: false }
        ];
    }

    function test_parseDate(data) {
        var d = Util.parseDate(data.text, data.time);
        compare(!isNaN(d.getTime()), data.valid);
        if (data.valid) {
            compare(d.getFullYear(), data.y);
            compare(d.getMonth(), data.m);
            compare(d.getDate(), data.d);
        }
    }

    // The same wall-clock time on the next calendar day, also across a zone change.
    // Calendar days keep the clock time over the nights the clocks change: New York's in March
    // and November, Berlin's in March and October (the suites run in both zones).
    function test_addDays_data() {
        return [
            { tag: "New York into summer time", start: [2026, 2, 7, 12, 30], delta: 1, end: [2026, 2, 8, 12, 30] },
            { tag: "New York out of summer time", start: [2026, 10, 1, 12, 30], delta: -1, end: [2026, 9, 31, 12, 30] },
            { tag: "Berlin into summer time", start: [2026, 2, 28, 12, 30], delta: 1, end: [2026, 2, 29, 12, 30] },
            { tag: "Berlin out of summer time", start: [2026, 9, 24, 12, 30], delta: 1, end: [2026, 9, 25, 12, 30] },
            { tag: "four weeks over both", start: [2026, 2, 5, 8, 15], delta: 28, end: [2026, 3, 2, 8, 15] },
            { tag: "new year", start: [2026, 11, 31, 8, 0], delta: 1, end: [2027, 0, 1, 8, 0] }
        ];
    }

    function test_addDays(data) {
        var s = data.start;
        var d = Util.addDays(new Date(s[0], s[1], s[2], s[3], s[4]), data.delta);
        compare([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()], data.end);
    }

    function test_addMonths() {
        var d = Util.addMonths(new Date(2026, 11, 15), 1);
        compare(d.getFullYear(), 2027);
        compare(d.getMonth(), 0);
        compare(d.getDate(), 1);
        compare(Util.addMonths(new Date(2026, 0, 31), -1).getMonth(), 11);
    }

    function test_phaseName_data() {
        return [
            { phase: 0.0, name: "New Moon" },
            { phase: 0.0049, name: "New Moon" },
            { phase: 0.0051, name: "Waxing Crescent" },
            { phase: 0.2449, name: "Waxing Crescent" },
            { phase: 0.2451, name: "First Quarter" },
            { phase: 0.2549, name: "First Quarter" },
            { phase: 0.26, name: "Waxing Gibbous" },
            // Just before the exact full moon (a time cut to its second) is already full.
            { phase: 0.49999, name: "Full Moon" },
            { phase: 0.5, name: "Full Moon" },
            { phase: 0.6, name: "Waning Gibbous" },
            { phase: 0.75, name: "Third Quarter" },
            { phase: 0.9, name: "Waning Crescent" },
            { phase: 0.99999, name: "New Moon" },
            { phase: 1.0, name: "New Moon" },
            { phase: 1.01, name: "??" },
            { phase: -0.01, name: "??" }
        ];
    }

    function test_phaseName(data) {
        compare(Lunar.phaseName(data.phase), data.name);
    }

    function test_zodiacs() {
        compare(Lunar.Zodiacs.length, 12);
        compare(Lunar.Zodiacs[0].icon, "\u2648");
        compare(Lunar.Zodiacs[11].icon, "\u2653");
        compare(Lunar.Zodiacs[3].day, "Day of Water");
        compare(Lunar.zodiac(-1), null);
        compare(Lunar.zodiac(12), null);
        compare(Lunar.zodiac(undefined), null);
        compare(Lunar.zodiacIcon(-2147483648), "");
    }
}
