// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtGraphicalEffects 1.0
import UI 1.0
import Global 1.0
import "../controls"
import "../js/colors.js" as Colors

// Offers a newer version: install it, open the product page, or close. Lies over the whole
// window and swallows every click while it shows; hidden until the day's check finds one.
Item {
    id: root

    readonly property real ppp: UI.ppp
    readonly property alias info: infoLine.text
    readonly property bool downloading: !updateNowButton.enabled
    // Close during a download asks first whether to stop it.
    property bool confirmingStop: false

    visible: false

    function show() {
        visible = true;
    }

    // -1 close, 0 download and install, 1 or 2 the product page.
    function select(code) {
        if (code < 0 && Updater.downloading) {
            confirmingStop = true;
            return;
        }
        if (code >= 0)
            Updater.update(code);
        if (code !== 0)
            visible = false;
    }

    function stopDownload() {
        confirmingStop = false;
        Updater.cancelUpdate();
    }

    function progressText(bytes, bytesTotal) {
        // The total arrives one higher than the real one: 0 means the server did not say.
        if (bytesTotal <= 0)
            return qsTr("Downloading %1 KB").arg(Math.floor(bytes / 1024));
        return qsTr("Downloading %1%").arg(Math.floor(bytes / bytesTotal * 100));
    }

    Component.onCompleted: Updater.checkForUpdates()

    Connections {
        target: Updater
        function onUpdateAvailable(current, latest) {
            infoLine.text = qsTr("Current version %1, latest %2").arg(current).arg(latest);
            root.show();
        }
        function onUpdateDownloadProgress(bytes, bytesTotal) {
            infoLine.text = root.progressText(bytes, bytesTotal);
        }
        function onUpdateCanceled() {
            root.visible = false;
        }
        function onUpdateInstallFailed() {
            installFailed.failed = true;
        }
        function onUpdateFinished(success) {
            if (success) {
                root.visible = false;
            } else {
                infoLine.text = installFailed.failed
                        ? qsTr("could not install the update, please use \"Manual Download\"")
                        : qsTr("download failed");
            }
            installFailed.failed = false;
            root.confirmingStop = false;
            updateNowButton.enabled = true;
        }
    }

    QtObject {
        id: installFailed
        property bool failed: false
    }

    // Nothing below the dialog can be used while it shows.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    RectangularGlow {
        anchors.fill: box
        glowRadius: 10 * root.ppp
        spread: 0.4
        color: "#222"
        cornerRadius: 15 * root.ppp
    }

    Rectangle {
        id: box
        objectName: "updateBox"
        width: 700 * root.ppp
        height: 260 * root.ppp
        anchors.centerIn: parent
        color: Colors.Background.DarkGrey
        radius: 5 * root.ppp

        Text {
            anchors.top: parent.top
            anchors.topMargin: 20 * root.ppp
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Update Available")
            color: "white"
            font.pixelSize: UI.fontSize(24 * root.ppp)
        }

        Text {
            id: infoLine
            objectName: "updateInfo"
            visible: !root.confirmingStop
            anchors.centerIn: parent
            width: parent.width - 40 * root.ppp
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "white"
            font.pixelSize: UI.fontSize(20 * root.ppp)
        }

        Text {
            objectName: "updateStopQuestion"
            visible: root.confirmingStop
            anchors.centerIn: parent
            width: parent.width - 40 * root.ppp
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Stop the download?")
            color: "white"
            font.pixelSize: UI.fontSize(20 * root.ppp)
        }

        Row {
            visible: root.confirmingStop
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20 * root.ppp
            anchors.horizontalCenter: parent.horizontalCenter
            height: 40 * root.ppp
            spacing: 10 * root.ppp

            ButtonBlack {
                objectName: "updateStop"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("Stop Download")
                onClicked: root.stopDownload()
            }
            ButtonBlack {
                objectName: "updateContinue"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("Continue")
                onClicked: root.confirmingStop = false
            }
        }

        Row {
            visible: !root.confirmingStop
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20 * root.ppp
            anchors.horizontalCenter: parent.horizontalCenter
            height: 40 * root.ppp
            spacing: 10 * root.ppp

            ButtonBlack {
                objectName: "updateClose"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("Close")
                onClicked: root.select(-1)
            }
            ButtonBlack {
                objectName: "updateWhatsNew"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("What's New?")
                onClicked: root.select(2)
            }
            ButtonBlack {
                objectName: "updateManual"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("Manual Download")
                onClicked: root.select(1)
            }
            ButtonBlack {
                id: updateNowButton
                objectName: "updateNow"
                width: 160 * root.ppp
                height: 40 * root.ppp
                text: qsTr("Update Now")
                onClicked: {
                    enabled = false;
                    root.select(0);
                }
            }
        }
    }
}
