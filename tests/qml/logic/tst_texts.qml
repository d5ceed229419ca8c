// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import UI 1.0
import Text 1.0
import "../../../qml/texts"

Item {
    id: top
    width: 900
    height: 600

    // A document that knows only the keys listed, each pair "section|key".
    function fixture(entries) {
        return {
            getEntries: function (keys) {
                var text = entries[keys[0] + "|" + keys[1]];
                return text === undefined ? [] : [text];
            }
        };
    }

    Component {
        id: pageComponent
        TextsPage {
            width: top.width
            height: top.height
        }
    }

    SignalSpy { id: loadedSpy; target: TextLoader; signalName: "documentLoaded" }

    TestCase {
        name: "TextsPage"
        when: windowShown

        property var page: null

        function init() {
            loadedSpy.clear();
            page = createTemporaryObject(pageComponent, top);
            // The shipped document arrives once; the tests below then set their own.
            loadedSpy.wait(5000);
        }

        function tabs() {
            return findChild(page, "tabs");
        }

        // Sign, phase, lunar day, element day; a missing entry drops only its own section.
        function test_sections_data() {
            var all = {
                "Mood|Moon@Leo": "sign text",
                "Mood|Waxing Crescent": "phase text",
                "Mood|md7": "day text",
                "Mood|Warmth": "element text"
            };
            var noSign = {
                "Mood|Waxing Crescent": "phase text",
                "Mood|md7": "day text",
                "Mood|Warmth": "element text"
            };
            var noPhase = {
                "Mood|Moon@Leo": "sign text",
                "Mood|md7": "day text",
                "Mood|Warmth": "element text"
            };
            return [
                { tag: "all four", entries: all,
                  expected: "<div>Moon in Leo</div><p>sign text</p>"
                            + "<div>Waxing Crescent</div><p>phase text</p>"
                            + "<div>Moon day 7</div><p>day text</p>"
                            + "<div>Day of Warmth</div><p>element text</p>" },
                { tag: "sign missing", entries: noSign,
                  expected: "<div>Waxing Crescent</div><p>phase text</p>"
                            + "<div>Moon day 7</div><p>day text</p>"
                            + "<div>Day of Warmth</div><p>element text</p>" },
                { tag: "phase missing", entries: noPhase,
                  expected: "<div>Moon in Leo</div><p>sign text</p>"
                            + "<div>Moon day 7</div><p>day text</p>"
                            + "<div>Day of Warmth</div><p>element text</p>" },
                { tag: "topic without entries", entries: {}, expected: "" }
            ];
        }

        function test_sections(data) {
            page.document = fixture(data.entries);
            page.entry = { phase: 0.1, lunarDay: 7, zodiac: 4 };
            page.tabIndex = 1;
            compare(page.text, data.expected);
            compare(page.state, "ready");
        }

        // Before the first result the panel's record has no sign: the page still ends ready
        // and shows what it can tell.
        function test_recordWithoutSign_data() {
            return [
                { tag: "zodiac -1", zodiac: -1 },
                { tag: "zodiac 12", zodiac: 12 },
                { tag: "zodiac missing", zodiac: undefined }
            ];
        }

        function test_recordWithoutSign(data) {
            page.document = fixture({ "General|Moon@Aries": "sign", "General|Full Moon": "full",
                                      "General|Warmth": "element" });
            page.entry = { phase: 0.5, lunarDay: 15, zodiac: data.zodiac };
            compare(page.state, "ready");
            compare(page.text, "<div>Full Moon</div><p>full</p>");
        }

        function test_noDocumentIsEmptyAndReady() {
            page.document = undefined;
            page.entry = { phase: 0.2, lunarDay: 3, zodiac: 1 };
            compare(page.text, "");
            compare(page.state, "ready");
        }

        // The shipped document: General comes first with all four sections of the record.
        function test_shippedDocument() {
            var args = loadedSpy.signalArguments[0];
            compare(args[0], page.documentName);
            verify(page.document);
            compare(page.tabIndex, 0);
            page.entry = { phase: 0.1, lunarDay: 3, zodiac: 0 };
            var sections = page.text.match(/<div>[^<]*<\/div>/g);
            compare(sections, ["<div>Moon in Aries</div>", "<div>Waxing Crescent</div>",
                               "<div>Moon day 3</div>", "<div>Day of Warmth</div>"]);
            compare(page.getEntry(["General", "Moon@Aries"]).length > 0, true);
            verify(page.text.indexOf(page.getEntry(["General", "Moon@Aries"])) > 0);
        }

        function test_sectionKeys() {
            compare(page.sectionKey(2), "Health Nutrition");
            compare(page.sectionKey(7), "Born this day");
            compare(page.sectionKey(8), "");
            compare(page.sectionKey(-1), "");
        }

        // A topic change starts reading from the top.
        function test_topicChangeScrollsToTop() {
            var filler = "";
            for (var i = 0; i < 200; ++i)
                filler += "A line of text that fills the page. ";
            page.document = fixture({ "General|md3": filler, "Mood|md3": filler });
            page.entry = { phase: 0.2, lunarDay: 3, zodiac: -1 };
            page.tabIndex = 0;
            var edit = findChild(page, "textEdit");
            var flick = edit.parent.parent;
            waitForRendering(page);
            verify(flick.contentHeight > flick.height);
            flick.contentY = 300;
            page.tabIndex = 1;
            compare(flick.contentY, 0);
        }

        // Captions and spacing shrink on a narrow page, and the captions get smaller still
        // rather than run under the page switcher.
        function test_compactCaptions_data() {
            return [
                { tag: "wide", width: 900, spacing: 15, size: 19, margin: 30 },
                { tag: "narrow", width: 690, spacing: 10, size: 18, margin: 15 },
                { tag: "default window", width: 614, spacing: 10, size: 18, margin: 15 },
                { tag: "very narrow", width: 450, spacing: 10, size: 18, margin: 15 }
            ];
        }

        function test_compactCaptions(data) {
            page.width = data.width * UI.ppp;
            var t = tabs();
            waitForRendering(page);
            compare(t.spacing, Math.floor(data.spacing * UI.ppp));
            compare(t.x, data.margin * UI.ppp);
            verify(t.fontSize <= UI.fontSize(data.size * UI.ppp));
            verify(t.fontSize >= 8);
            verify(t.x + t.implicitWidth <= page.width, t.x + t.implicitWidth + " > " + page.width);
            if (data.tag === "wide")
                compare(t.fontSize, UI.fontSize(data.size * UI.ppp));
            compare(t.names[2], "Health\nNutrition");
        }
    }
}
