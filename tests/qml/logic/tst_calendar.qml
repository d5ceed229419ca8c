// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import QtQuick.Window 2.3
import Astro 1.0
import UI 1.0
import "../../../qml/calendar"
import "../../../qml/js/util.js" as Util

// The calendar page over a real calendar model (nothing computed: the grid's days, the
// selection and the month) with a stand-in search model that reports what a case needs; the
// cells' texts over rows of the grid's roles.
Item {
    id: top
    width: 900
    height: 560

    CalendarModel { id: calendar }

    QtObject {
        id: fakeSearch
        property var requests: []
        property bool busy: false
        signal searchResult(var entry, bool timeout)
        function search(from, lunarDay, zodiac, results) {
            requests.push({ from: from, lunarDay: lunarDay, zodiac: zodiac, results: results });
            busy = true;
        }
    }

    CalendarPage {
        id: page
        anchors.fill: parent
        model: calendar
        searchModel: fakeSearch
    }

    // Rows as the month grid gives them, for the cells' texts.
    ListModel { id: rows }

    SignalSpy { id: selectedSpy; target: page; signalName: "dateTimeSelected" }

    TestCase {
        name: "CalendarPage"
        when: windowShown

        function row(day, values) {
            var r = { day: day, dayNumber: day.getDate(), inMonth: true, today: false,
                      selected: false, hasRecord: true, current: true, firstLunarDay: 1,
                      secondLunarDay: 1, firstZodiac: 0, secondZodiac: 0,
                      voidStart: new Date(NaN), voidEnd: new Date(NaN), voidZodiac: -1 };
            for (var k in values)
                r[k] = values[k];
            return r;
        }

        function fillRows(special) {
            rows.clear();
            for (var i = 0; i < 42; ++i)
                rows.append(row(new Date(2024, 1, 26 + i, 12, 0), special[i] || {}));
        }

        function cell(i) {
            return findChild(page, "calendarCell" + i);
        }

        function text(c, name) {
            return findChild(c, name).text;
        }

        function typeText(s) {
            for (var i = 0; i < s.length; ++i)
                keyClick(s[i] === "/" ? Qt.Key_Slash : s[i]);
        }

        function init() {
            calendar.activeMonth = new Date(2024, 2, 1, 12, 0);
            calendar.selectedDate = new Date(2024, 2, 15, 12, 0);
            page.view.model = page.grid;
            page.selectedTab = 0;
            page.clearResults();
            fakeSearch.busy = false;
            fakeSearch.requests = [];
            selectedSpy.clear();
        }

        // Daily: two signs give two glyphs, a lunar-day change "a-b". Void Course: a day
        // without a period shows only its number. A row whose record is stale or missing
        // (past the computed range) shows its number alone.
        function test_layers() {
            fillRows({
                10: { firstLunarDay: 3, secondLunarDay: 4, firstZodiac: 4, secondZodiac: 5 },
                11: { firstLunarDay: 4, secondLunarDay: 4, firstZodiac: 5, secondZodiac: 5 },
                12: { firstLunarDay: 5, secondLunarDay: 6, firstZodiac: 5, secondZodiac: 6,
                      voidZodiac: 5, voidStart: new Date(2024, 2, 7, 22, 10),
                      voidEnd: new Date(2024, 2, 8, 3, 5) },
                13: { current: false },
                14: { hasRecord: false, firstZodiac: -1, secondZodiac: -1, firstLunarDay: 0,
                      secondLunarDay: 0 }
            });
            page.view.model = rows;
            var two = cell(10), one = cell(11), withVoid = cell(12);
            compare(text(two, "zodiacs"), "\u264C\u264D");
            compare(text(two, "lunarDays"), "3-4");
            compare(text(one, "zodiacs"), "\u264D");
            compare(text(one, "lunarDays"), "4");
            compare(text(cell(14), "dayNumber"), "11");
            compare(text(cell(14), "lunarDays"), "");
            tryCompare(findChild(two, "data"), "opacity", 1);
            tryCompare(findChild(cell(13), "data"), "opacity", 0);
            tryCompare(findChild(cell(14), "data"), "opacity", 0);

            page.selectedTab = 1;
            tryCompare(findChild(one, "void"), "opacity", 0);
            tryCompare(findChild(one, "daily"), "opacity", 0);
            tryCompare(findChild(withVoid, "void"), "opacity", 1);
            compare(text(withVoid, "voidZodiac"), "\u264D");
            compare(text(withVoid, "voidTimes"), "22:10 - 03:05");

            // On the void tab a day with a period sends the panel to its start; one without
            // is selected as on the daily tab.
            mouseClick(withVoid);
            compare(selectedSpy.count, 1);
            compare(selectedSpy.signalArguments[0][0].getTime(), new Date(2024, 2, 7, 22, 10).getTime());
            compare(calendar.selectedDate.getDate(), 15);
            mouseClick(one);
            compare(selectedSpy.count, 1);
            compare(calendar.selectedDate.getDate(), 8);
        }

        // A day click selects the day at local noon; a day of the next month shows that month.
        function test_dayClick_data() {
            return [
                { tag: "this month", cell: 30, day: [2024, 2, 27], month: 2, row: 30 },
                { tag: "next month", cell: 40, day: [2024, 3, 6], month: 3, row: 12 },
                { tag: "last row, bottom edge", cell: 37, day: [2024, 3, 3], month: 3, row: 9, edge: true }
            ];
        }

        function test_dayClick(data) {
            var c = cell(data.cell);
            if (data.edge) {
                // The results list starts below the grid and takes none of its clicks.
                var list = findChild(page, "resultList");
                verify(list.mapToItem(page.view, 0, 0).y >= page.view.height);
                mouseClick(c, c.width - 2, c.height - 2);
            } else {
                mouseClick(c);
            }
            var d = calendar.selectedDate;
            compare([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()], data.day.concat([12]));
            compare(calendar.activeMonth.getMonth(), data.month);
            compare(selectedSpy.count, 0);
            verify(cell(data.row).isSelected);
        }

        // Page keys, the arrows and the title step through the model's months.
        function test_monthSwitching() {
            page.forceActiveFocus();
            keyClick(Qt.Key_PageDown);
            compare(calendar.activeMonth.getMonth(), 3);
            keyClick(Qt.Key_PageUp);
            keyClick(Qt.Key_PageUp);
            compare(calendar.activeMonth.getMonth(), 1);
            mouseClick(findChild(page, "monthForward"));
            compare(calendar.activeMonth.getMonth(), 2);
            compare(findChild(page, "title").text, Qt.locale().standaloneMonthName(2) + " 2024");
            compare(cell(0).day.getDate(), 26);
            mouseClick(findChild(page, "monthBack"));
            compare(calendar.activeMonth.getMonth(), 1);
            mouseClick(findChild(page, "monthToday"));
            var now = new Date();
            compare([calendar.activeMonth.getFullYear(), calendar.activeMonth.getMonth()],
                    [now.getFullYear(), now.getMonth()]);
            var marked = [];
            for (var i = 0; i < 42; ++i) {
                if (cell(i).isToday)
                    marked.push(cell(i).day);
            }
            compare(marked.length, 1);
            verify(Util.sameDay(marked[0], now));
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

        // The list shows what the model reported, newest first, timeouts left out; the form
        // is usable again when the model is no longer busy, however many results came.
        function test_results_data() {
            return [
                { tag: "ten found", asked: 10, found: 10, timeouts: 0 },
                { tag: "fewer reported than asked", asked: 10, found: 7, timeouts: 0 },
                { tag: "all timed out", asked: 3, found: 0, timeouts: 3 },
                { tag: "found, then the end of the range", asked: 5, found: 2, timeouts: 3 }
            ];
        }

        function test_results(data) {
            page.form.results.selectedIndex = data.asked - 1;
            page.form.startSearch();
            verify(page.form.isSearching);
            for (var i = 0; i < data.found; ++i)
                fakeSearch.searchResult(result(new Date(2024, 0, 1 + i), 1 + i, i, 0.05 * i), false);
            for (i = 0; i < data.timeouts; ++i)
                fakeSearch.searchResult(i % 2 ? null : result(new Date(NaN), 1, 0, 0), true);
            verify(page.form.isSearching);
            fakeSearch.busy = false;
            verify(!page.form.isSearching);
            compare(findChild(page.form, "searchIcon").icon, "\uf002");
            var list = page.resultList();
            compare(list.length, data.found);
            compare(findChild(page, "clearResults").visible, data.found > 0);
            if (data.found === 0)
                return;
            compare(list[0].date, "2024-01-" + (data.found < 10 ? "0" : "") + data.found);
            compare(list[data.found - 1].date, "2024-01-01");
            // A click on the newest result, at the top, selects its day and shows its month.
            var newest = findChild(page, "searchResult0");
            tryCompare(newest, "opacity", 1);
            mouseClick(newest);
            verify(Util.sameDay(calendar.selectedDate, new Date(2024, 0, data.found)));
            compare(calendar.activeMonth.getMonth(), 0);
            mouseClick(findChild(page, "clearResults"));
            compare(page.resultList().length, 0);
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
