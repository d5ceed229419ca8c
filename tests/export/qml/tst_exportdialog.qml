// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import Astro 1.0
import "../../../qml/calendar"

Item {
    width: 800
    height: 600

    Calculation {
        id: calculation
        body: "moon"
        observerVector: Qt.vector3d(13.41, 52.52, 0)
    }

    CalendarModel { id: model }

    ExportDialog {
        id: dialog
        anchors.fill: parent
        calculation: calculation
        placeName: "Berlin, Germany"
    }

    SignalSpy { id: exportedSpy; target: dialog; signalName: "exported" }

    TestCase {
        name: "ExportDialog"
        when: windowShown

        function init() {
            exportedSpy.clear();
            dialog.rangeMode = 0;
            dialog.fromText = "";
            dialog.toText = "";
            dialog.kinds = CalendarExport.Phases | CalendarExport.Ingress;
        }

        function fileUrl(tag) {
            return "file:///tmp/quillaret-exportdialog-" + tag + ".ics";
        }

        // A month from C++ (midnight UTC) and one made in QML (local noon) name the same day
        // in every zone the suite runs in.
        function test_dayText() {
            compare(dialog.dayText(new Date(Date.UTC(2027, 0, 1))), "2027-01-01");
            compare(dialog.dayText(new Date(Date.UTC(2027, 11, 31))), "2027-12-31");
            compare(dialog.dayText(new Date(2027, 0, 1, 12, 0, 0)), "2027-01-01");
            compare(dialog.dayText(new Date(NaN)), "");
            // The calendar's own month, as the page hands it on.
            model.activeMonth = new Date(2027, 2, 15, 12, 0, 0);
            compare(dialog.dayText(model.activeMonth), "2027-03-01");
        }

        // Opening fills the range with the shown month.
        function test_openFillsRange() {
            dialog.month = new Date(Date.UTC(2028, 1, 1));
            dialog.open();
            verify(dialog.visible);
            compare(dialog.fromText, "02/01/2028");
            compare(dialog.toText, "02/29/2028");
            dialog.close();
        }

        function test_exportsShownMonth() {
            dialog.month = new Date(Date.UTC(2027, 1, 1));
            verify(dialog.exportTo(fileUrl("month")));
            tryCompare(dialog, "busy", false, 60000);
            compare(exportedSpy.count, 1);
            compare(dialog.errorText, "");
            compare(dialog.statusText, "Saved to /tmp/quillaret-exportdialog-month.ics");
        }

        function test_errorsShown_data() {
            return [
                { tag: "typed day malformed", from: "13/01/2027", to: "01/31/2027", url: "",
                  error: "Type the days as MM/dd/yyyy." },
                { tag: "over ten years", from: "01/01/2027", to: "01/01/2037", url: "",
                  error: "longer than 10 years" },
                { tag: "backwards", from: "02/01/2027", to: "01/01/2027", url: "",
                  error: "before it begins" },
                { tag: "folder missing", from: "01/01/2027", to: "01/02/2027",
                  url: "file:///nonexistent-quillaret-folder/x.ics", error: "Cannot write" }
            ];
        }

        function test_errorsShown(data) {
            dialog.rangeMode = 1;
            dialog.fromText = data.from;
            dialog.toText = data.to;
            dialog.exportTo(data.url !== "" ? data.url : fileUrl("error"));
            tryVerify(function() { return dialog.errorText !== "" && !dialog.busy; }, 60000);
            verify(dialog.errorText.indexOf(data.error) >= 0, dialog.errorText);
            compare(dialog.statusText, "");
            compare(exportedSpy.count, 0);
        }
    }
}
