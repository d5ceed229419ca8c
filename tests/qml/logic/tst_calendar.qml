// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import QtQuick.Window 2.3
import UI 1.0
import "../../../qml/calendar"
import "../../../qml/calendar/calendar.js" as Cal
import "../../../qml/js/util.js" as Util

// The calendar page against stand-ins for its two models, which deliver exactly the entries
// and results a case needs.
Item {
    id: top
    width: 900
    height: 560

    QtObject {
        id: fakeCalendar
        property var selectedDate: new Date(2024, 2, 15, 12, 0)
        property var activeMonth: new Date(2024, 2, 1, 12, 0)
        property var entriesVersion: 1
        property int refreshes: 0
        signal entryChanged(int index, var entry)
        signal entriesCompleted(var version)
        function refresh() { ++refreshes; }
    }

    QtObject {
        id: fakeSearch
        property var requests: []
        signal searchResult(var entry, bool timeout)
        function search(from, lunarDay, zodiac, results) {
            requests.push({ from: from, lunarDay: lunarDay, zodiac: zodiac, results: results });
        }
    }

    CalendarPage {
        id: page
        anchors.fill: parent
        model: fakeCalendar
        searchModel: fakeSearch
    }

    SignalSpy { id: selectedSpy; target: page; signalName: "dateTimeSelected" }

    TestCase {
        name: "CalendarPage"
        when: windowShown

        function record(day, lunarDay, zodiac, voidZodiac, voidStart, voidEnd) {
            return { time: day, lunarDay: lunarDay, zodiac: zodiac,
                     voidZodiac: voidZodiac === undefined ? -1 : voidZodiac,
                     voidStart: voidStart || new Date(NaN), voidEnd: voidEnd || new Date(NaN) };
        }

        // An entry for cell i of the shown grid at 00:00 and 23:59 local time.
        function entry(i, first, second, version) {
            var day = Cal.cellDay(page.view.activeMonth, i);
            first.time = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, 0);
            second.time = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 23, 59);
            return { first: first, second: second, version: version === undefined ? fakeCalendar.entriesVersion : version };
        }

        function typeText(s) {
            for (var i = 0; i < s.length; ++i)
                keyClick(s[i] === "/" ? Qt.Key_Slash : s[i]);
        }

        function text(cell, name) {
            return findChild(cell, name).text;
        }

        function opacityOf(cell, name) {
            return findChild(cell, name).opacity;
        }

        function init() {
            fakeCalendar.entriesVersion = 1;
            fakeCalendar.activeMonth = new Date(2024, 2, 1, 12, 0);
            fakeCalendar.selectedDate = new Date(2024, 2, 15, 12, 0);
            page.selectedTab = 0;
            page.clearResults();
            page.form.searchCount = 0;
            fakeSearch.requests = [];
            selectedSpy.clear();
        }

        // Cell i is column i mod 7, row i / 7, from the Monday 1 to 7 days before the 1st.
        function test_cellMapping_data() {
            return [
                { tag: "May 2017 starts on a Monday", y: 2017, m: 4, first: [2017, 3, 24], last: [2017, 5, 4] },
                { tag: "October 2017 starts on a Sunday", y: 2017, m: 9, first: [2017, 8, 25], last: [2017, 10, 5] },
                { tag: "March 2024 starts on a Friday", y: 2024, m: 2, first: [2024, 1, 26], last: [2024, 3, 7] },
                { tag: "a plain date from C++ (midnight UTC)", utc: true, y: 2024, m: 2, first: [2024, 1, 26], last: [2024, 3, 7] }
            ];
        }

        function test_cellMapping(data) {
            fakeCalendar.activeMonth = data.utc ? new Date(Date.UTC(data.y, data.m, 1))
                                                : new Date(data.y, data.m, 1, 12, 0);
            var view = page.view;
            var first = view.cell(0).date;
            var last = view.cell(41).date;
            compare([first.getFullYear(), first.getMonth(), first.getDate()], data.first);
            compare([last.getFullYear(), last.getMonth(), last.getDate()], data.last);
            compare(first.getDay(), 1);
            var c = view.cell(23);
            compare(c.x, 2 * view.width / 7);
            compare(c.y, 3 * view.height / 6);
            compare(findChild(page, "title").text,
                    Qt.locale().standaloneMonthName(data.m) + " " + data.y);
        }

        // Daily: two signs give two glyphs, a lunar-day change "a-b". Void Course: a day
        // without a period shows only its number.
        function test_layers() {
            var view = page.view;
            fakeCalendar.entryChanged(10, entry(10, record(0, 3, 4), record(0, 4, 5)));
            fakeCalendar.entryChanged(11, entry(11, record(0, 4, 5), record(0, 4, 5)));
            fakeCalendar.entryChanged(12, entry(12, record(0, 5, 5, 5,
                new Date(2024, 2, 7, 22, 10), new Date(2024, 2, 8, 3, 5)), record(0, 6, 6)));
            var two = view.cell(10), one = view.cell(11), withVoid = view.cell(12);
            verify(two.current && one.current && withVoid.current);
            compare(text(two, "zodiacs"), "\u264C\u264D");
            compare(text(two, "lunarDays"), "3-4");
            compare(text(one, "zodiacs"), "\u264D");
            compare(text(one, "lunarDays"), "4");
            tryCompare(findChild(two, "data"), "opacity", 1);
            compare(opacityOf(two, "daily"), 1);

            page.selectedTab = 1;
            tryCompare(findChild(one, "void"), "opacity", 0);
            tryCompare(findChild(one, "daily"), "opacity", 0);
            tryCompare(findChild(withVoid, "void"), "opacity", 1);
            compare(text(withVoid, "voidZodiac"), "\u264D");
            compare(text(withVoid, "voidTimes"), "22:10 - 03:05");
        }

        // A cell hides its data while a new month computes, shows the new day number at
        // once, and shows data again only with the newest computation's entry.
        function test_newMonthHidesOldData() {
            var view = page.view;
            fakeCalendar.entryChanged(5, entry(5, record(0, 7, 1), record(0, 7, 1)));
            verify(view.cell(5).current);
            fakeCalendar.activeMonth = new Date(2024, 3, 1, 12, 0);
            // April 2024 begins on a Monday: its grid opens with a week of March.
            compare(view.cell(5).date.getDate(), 30);
            verify(!view.cell(5).current);
            tryCompare(findChild(view.cell(5), "data"), "opacity", 0);
            fakeCalendar.entriesVersion = 2;
            fakeCalendar.entryChanged(5, entry(5, record(0, 8, 2), record(0, 8, 2), 1));
            verify(!view.cell(5).current);
            fakeCalendar.entryChanged(5, entry(5, record(0, 8, 2), record(0, 8, 2), 2));
            verify(view.cell(5).current);
            compare(text(view.cell(5), "lunarDays"), "8");
        }

        // A day click selects the day and its month; on the void tab a day with a period
        // sends the period's start instead, one without selects like on the daily tab.
        function test_dayClick_data() {
            return [
                { tag: "daily", tab: 0, cell: 30, withVoid: true, selects: true },
                { tag: "void tab, with period", tab: 1, cell: 30, withVoid: true, selects: false },
                { tag: "void tab, no period", tab: 1, cell: 30, withVoid: false, selects: true },
                { tag: "day of the next month", tab: 0, cell: 40, withVoid: false, selects: true }
            ];
        }

        function test_dayClick(data) {
            var view = page.view;
            var start = new Date(2024, 2, 25, 22, 10);
            fakeCalendar.entryChanged(data.cell, entry(data.cell,
                record(0, 1, 1, data.withVoid ? 2 : -1, start, new Date(2024, 2, 26, 1, 0)),
                record(0, 1, 1)));
            page.selectedTab = data.tab;
            var c = view.cell(data.cell);
            var day = c.date;
            mouseClick(c, c.width / 2, c.height - 3);
            if (data.selects) {
                verify(Util.sameDay(fakeCalendar.selectedDate, day));
                compare(fakeCalendar.selectedDate.getHours(), 12);
                compare(selectedSpy.count, 0);
            } else {
                compare(selectedSpy.count, 1);
                compare(selectedSpy.signalArguments[0][0].getTime(), start.getTime());
            }
            verify(Util.sameMonth(fakeCalendar.activeMonth, day));
            compare(fakeCalendar.activeMonth.getDate(), 1);
        }

        // The last row takes clicks all the way down: the results list starts below it.
        function test_lastRowClickable() {
            var view = page.view;
            var results = findChild(page, "results");
            var top = results.mapToItem(view, 0, 0).y;
            verify(top >= view.height, "results start at " + top + ", grid ends at " + view.height);
            var c = view.cell(37);
            var day = c.date;
            mouseClick(c, c.width - 2, c.height - 2);
            verify(Util.sameDay(fakeCalendar.selectedDate, day));
        }

        function test_pageKeys() {
            page.forceActiveFocus();
            keyClick(Qt.Key_PageDown);
            compare(fakeCalendar.activeMonth.getMonth(), 3);
            keyClick(Qt.Key_PageUp);
            keyClick(Qt.Key_PageUp);
            compare(fakeCalendar.activeMonth.getMonth(), 1);
            compare(fakeCalendar.activeMonth.getDate(), 1);
        }

        function test_todayMarked() {
            fakeCalendar.activeMonth = Util.addMonths(new Date(), 0);
            var marked = [];
            for (var i = 0; i < 42; ++i) {
                if (page.view.cell(i).isToday)
                    marked.push(i);
            }
            compare(marked.length, 1);
            verify(Util.sameDay(page.view.cell(marked[0]).date, new Date()));
        }

        // The request from the four selections.
        function test_searchRequest_data() {
            return [
                { tag: "any and any", moonDay: 0, sign: 0, results: 0, lunarDay: 0, zodiac: -1, count: 1 },
                { tag: "day 1 in Aries, ten", moonDay: 1, sign: 1, results: 9, lunarDay: 1, zodiac: 0, count: 10 },
                { tag: "day 30 in Pisces", moonDay: 30, sign: 12, results: 2, lunarDay: 30, zodiac: 11, count: 3 }
            ];
        }

        function test_searchRequest(data) {
            var form = page.form;
            form.moonDay.selectedIndex = data.moonDay;
            form.sign.selectedIndex = data.sign;
            form.results.selectedIndex = data.results;
            form.from.inputDate = new Date(2024, 4, 2, 12, 0);
            mouseClick(findChild(form, "searchButton"));
            compare(fakeSearch.requests.length, 1);
            var r = fakeSearch.requests[0];
            compare([r.lunarDay, r.zodiac, r.results], [data.lunarDay, data.zodiac, data.count]);
            verify(Util.sameDay(r.from, new Date(2024, 4, 2)));
            verify(form.isSearching);
            compare(findChild(form, "searchIcon").icon, "\uf021");
            // A second press while searching asks nothing.
            mouseClick(findChild(form, "searchButton"));
            compare(fakeSearch.requests.length, 1);
        }

        // Return in the form starts the search; a typed date that does not parse searches
        // from now, and the field shows that day.
        function test_returnAndBadDate() {
            var from = page.form.from;
            from.inputDate = new Date(2001, 0, 2, 12, 0);
            mouseClick(findChild(from, "field"));
            // Off screen a new window takes the focus; on X11 the pop-up never does.
            page.Window.window.requestActivate();
            wait(50);
            keySequence("ctrl+a");
            keyClick(Qt.Key_Backspace);
            typeText("31/12/2024");
            keyClick(Qt.Key_Return);
            compare(fakeSearch.requests.length, 1);
            verify(Util.sameDay(fakeSearch.requests[0].from, new Date()));
            compare(from.inputText, Util.formatDate(new Date()));
            verify(!from.dropdownVisible);
        }

        function result(day, lunarDay, zodiac, phase) {
            return { time: day, lunarDay: lunarDay, zodiac: zodiac, phase: phase };
        }

        // Ten results fill all slots, the first found at the bottom, newest at the top.
        function test_tenResults() {
            page.form.results.selectedIndex = 9;
            page.form.startSearch();
            compare(page.form.searchCount, 10);
            for (var i = 0; i < 10; ++i)
                fakeSearch.searchResult(result(new Date(2024, 0, 1 + i), 1 + i, i, 0.05 * i), false);
            compare(page.form.searchCount, 0);
            verify(!page.form.isSearching);
            compare(page.lastIndex, 9);
            var list = page.resultList();
            compare(list.length, 10);
            compare(list[0].date, "2024-01-10");
            compare(list[9].date, "2024-01-01");
            verify(findChild(page, "clearResults").visible);
            // A click on the newest result, at the top, selects its day.
            var newest = findChild(page, "result0");
            tryCompare(newest, "opacity", 1);
            mouseClick(newest);
            verify(Util.sameDay(fakeCalendar.selectedDate, new Date(2024, 0, 10)));
            mouseClick(findChild(page, "clearResults"));
            compare(page.lastIndex, -1);
            compare(page.resultList().length, 0);
        }

        // Results that all time out leave the list empty and the form enabled.
        function test_allTimeOut() {
            page.form.results.selectedIndex = 2;
            page.form.startSearch();
            verify(page.form.isSearching);
            for (var i = 0; i < 3; ++i)
                fakeSearch.searchResult(result(new Date(2024, 0, 1 + i), 1, 1, 0.1), true);
            verify(!page.form.isSearching);
            compare(page.lastIndex, -1);
            compare(page.resultList().length, 0);
            compare(findChild(page.form, "searchIcon").icon, "\uf002");
        }

        // Both halves read as the lit part: 100 % at full moon, 0 % at new moon.
        function test_phaseText_data() {
            return [
                { tag: "new", phase: 0.0, text: "Rising, 0%. Day 1" },
                { tag: "first quarter", phase: 0.25, text: "Rising, 50%. Day 1" },
                { tag: "full", phase: 0.5, text: "Rising, 100%. Day 1" },
                { tag: "just after full", phase: 0.51, text: "Descending, 98%. Day 1" },
                { tag: "third quarter", phase: 0.75, text: "Descending, 50%. Day 1" },
                { tag: "just before new", phase: 0.99, text: "Descending, 2%. Day 1" }
            ];
        }

        function test_phaseText(data) {
            page.form.startSearch();
            fakeSearch.searchResult(result(new Date(2024, 0, 1), 1, 0, data.phase), false);
            compare(page.resultList()[0].text, data.text);
        }
    }
}
