// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import Text 1.0
import Global 1.0
import "../controls"
import "../js/lunar.js" as Lunar

// What the Moon of the panel's instant means for one of eight topics: the texts for its sign,
// its phase, its lunar day and the sign's element day, from the shipped text document.
Item {
    id: root
    objectName: "textsPage"

    readonly property bool compact: width < 700 * UI.ppp
    readonly property var captions: [qsTr("General"), qsTr("Mood"), qsTr("Health\nNutrition"),
                                     qsTr("Hair\nCare"), qsTr("Business"), qsTr("Gardening"),
                                     qsTr("Wedding"), qsTr("Born\nthis day")]
    // The caption size: 19 ppp, or 18 ppp on a narrow page, and smaller still where the
    // system's fonts would push the last captions under the page switcher.
    readonly property int captionFontSize: {
        var size = UI.fontSize((compact ? 18 : 19) * UI.ppp);
        var room = width - (compact ? 25 : 45) * UI.ppp - captions.length * 2 * tabs.spacing;
        var needed = captionsWidth();
        return needed > room && needed > 0 ? Math.max(8, Math.floor(size * room / needed)) : size;
    }
    property string css: "* { font-family: \"Verdana, Geneva\"; font-size: "
                         + UI.fontSize(18 * UI.ppp) + "px; }\n"
                         + "div { font-weight: normal; font-size: 1.1em; color: #448cdf; "
                         + "text-align: center; margin: 0 0 25px 0; }\n"
                         + "p { font-weight: normal; font-size: 1em; color: #2b2b2b; }"
    property string text: ""
    property alias tabIndex: tabs.selectedIndex
    property var document
    // Until the window binds the panel's record: a waxing Moon in Libra on lunar day 2.
    property var entry: ({ phase: 0.5, lunarDay: 2, zodiac: 6 })
    // The topic whose text is shown.
    property string shownKey: ""
    readonly property string documentName: Global.resourcePath + "text/quillaret.txt"
    readonly property var sectionKeys: ["General", "Mood", "Health Nutrition", "Hair Care",
                                        "Business", "Gardening", "Wedding", "Born this day"]

    // The captions' widths at the measuring font, scaled to the compact or normal size.
    function captionsWidth() {
        var total = 0;
        for (var i = 0; i < captions.length; ++i) {
            var lines = captions[i].split("\n");
            var widest = 0;
            for (var j = 0; j < lines.length; ++j)
                widest = Math.max(widest, captionMetrics.advanceWidth(lines[j]));
            total += widest;
        }
        return total * UI.fontSize((compact ? 18 : 19) * UI.ppp) / captionMetrics.font.pixelSize;
    }

    function sectionKey(index) {
        return index >= 0 && index < sectionKeys.length ? sectionKeys[index] : "";
    }

    function getEntry(keys) {
        if (!document)
            return "";
        var entries = document.getEntries(keys);
        return entries && entries.length > 0 ? entries[0] : "";
    }

    function section(heading, body) {
        return "<div>" + heading + "</div><p>" + body + "</p>";
    }

    // Rebuilt for every record, but shown anew (faded in, read from the top) only when the
    // words change: the minute's refresh of the panel usually leaves them as they are.
    function update() {
        var key = sectionKey(tabIndex);
        var record = entry || {};
        // The empty record (before the first result) has no sign: only the phase and the
        // lunar day can be told then.
        var zodiac = Lunar.zodiac(record.zodiac);
        var body = "";
        var p;
        if (zodiac) {
            p = getEntry([key, "Moon@" + zodiac.name]);
            if (p !== "")
                body += section(qsTr("Moon in %1").arg(qsTranslate("Zodiac", zodiac.name)), p);
        }
        if (typeof record.phase === "number") {
            var phase = Lunar.phaseName(record.phase);
            p = getEntry([key, phase]);
            if (p !== "")
                body += section(qsTranslate("Phase", phase), p);
        }
        if (record.lunarDay !== undefined) {
            p = getEntry([key, "md" + record.lunarDay]);
            if (p !== "")
                body += section("Moon day " + record.lunarDay, p);
        }
        if (zodiac) {
            p = getEntry([key, zodiac.dayShort]);
            if (p !== "")
                body += section(qsTr("Day of %1").arg(qsTranslate("Element", zodiac.dayShort)),
                                p);
        }
        if (body === text && key === shownKey && state === "ready")
            return;
        shownKey = key;
        state = "loading";
        text = body;
        // A new topic or instant starts reading from the top.
        if (textArea.flickableItem)
            textArea.flickableItem.contentY = 0;
        state = "ready";
    }

    state: "loading"
    states: [
        State { name: "loading"; PropertyChanges { target: textFrame; opacity: 0.0 } },
        State { name: "ready"; PropertyChanges { target: textFrame; opacity: 1.0 } }
    ]
    transitions: Transition {
        NumberAnimation { target: textFrame; property: "opacity"; duration: 150; easing.type: Easing.InOutSine }
    }

    onTabIndexChanged: update()
    onEntryChanged: update()

    Connections {
        target: TextLoader
        function onDocumentLoaded(name, document) {
            if (name === root.documentName)
                root.document = document;
            if (root.tabIndex === 0)
                root.update();
            else
                root.tabIndex = 0;
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: 60 * UI.ppp
        color: "white"

        TabSwitcher {
            id: tabs
            objectName: "tabs"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: (root.compact ? 15 : 30) * UI.ppp
            anchors.verticalCenter: parent.verticalCenter
            spacing: (root.compact ? 10 : 15) * UI.ppp
            fontSize: root.captionFontSize
            names: root.captions
        }

        FontMetrics {
            id: captionMetrics
            font.family: "Arial"
            font.pixelSize: 100
        }
    }

    Rectangle {
        id: textFrame
        anchors.top: header.bottom
        anchors.topMargin: 20 * UI.ppp
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: "white"

        ScrollableItem {
            id: textArea
            anchors.fill: parent

            TextEdit {
                id: textEdit
                objectName: "textEdit"
                width: textArea.viewport.width
                readOnly: true
                // Readers copy passages: select with the mouse, Ctrl+C copies.
                selectByMouse: true
                persistentSelection: false
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                textMargin: 25 * UI.ppp
                selectionColor: "#d1d7e9"
                selectedTextColor: "#2b2b2b"
                text: "<html><head><style type=\"text/css\">" + root.css
                      + "</style></head><body>" + root.text + "</body></html>"
            }
        }
    }

    Component.onCompleted: {
        TextLoader.load(documentName);
        update();
    }
}
