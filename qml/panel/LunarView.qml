// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6

// The Moon with the shadow of its phase painted over it.
Item {
    id: root

    property real phase: 0.5
    // Seen from the southern hemisphere the Moon stands the other way round: waxing lit on
    // the left.
    property bool mirrored: false
    property bool animated: true
    property url source: resourcePath + "images/moon.png"
    // Pixels of the picture as loaded: scaled once to the size it is drawn at (smoothly, on
    // load), so nothing is mipmapped at run time.
    property int textureSize: Math.max(16, Math.ceil(Math.max(width, height)))
    // The phase being painted. It runs the short way round the cycle, so a step across new
    // moon (0.98 to 0.02) never passes through full. Kept in 0..1.
    readonly property real drawnPhase: wrap(unwrapped)
    property real unwrapped: 0.5
    property bool completed: false

    function wrap(value) {
        return value - Math.floor(value);
    }

    onPhaseChanged: {
        if (!completed)
            return;
        var from = drawnPhase;
        var delta = wrap(phase - from);
        if (delta > 0.5)
            delta -= 1;
        if (!animated || delta === 0) {
            phaseAnimation.stop();
            unwrapped = phase;
            return;
        }
        phaseAnimation.stop();
        phaseAnimation.from = from;
        phaseAnimation.to = from + delta;
        phaseAnimation.start();
    }
    onDrawnPhaseChanged: shadow.requestPaint()
    Component.onCompleted: {
        unwrapped = phase;
        completed = true;
    }
    onMirroredChanged: shadow.requestPaint()

    NumberAnimation {
        id: phaseAnimation
        target: root
        property: "unwrapped"
        duration: 500
        easing.type: Easing.InOutSine
    }

    Item {
        id: picture
        anchors.fill: parent
        transform: Scale {
            origin.x: picture.width / 2
            xScale: root.mirrored ? -1 : 1
        }

        Image {
            anchors.fill: parent
            source: root.source
            smooth: true
            sourceSize.width: root.textureSize
            sourceSize.height: root.textureSize
        }

        Canvas {
            id: shadow
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d");
                var w = width;
                var h = height;
                var p = root.drawnPhase;
                var shadowR = 1;
                var shadowL = -1;
                var angle;
                if (p > 0 && p <= 0.5) {
                    angle = p * 2 * Math.PI - Math.PI / 2;
                    shadowR = Math.sin(-angle);
                } else if (p > 0.5 && p < 1) {
                    angle = (p - 0.5) * 2 * Math.PI - Math.PI / 2;
                    shadowL = Math.sin(-angle);
                }
                ctx.reset();
                ctx.clearRect(0, 0, w, h);
                ctx.fillStyle = Qt.rgba(0, 0, 0, 0xC0 / 255);
                ctx.beginPath();
                ctx.save();
                ctx.translate(w / 2, 0);
                ctx.scale(shadowR, 1);
                ctx.arc(0, h / 2, h / 2, 3 * Math.PI / 2, Math.PI / 2, false);
                ctx.restore();
                ctx.save();
                ctx.translate(w / 2, 0);
                ctx.scale(shadowL, 1);
                ctx.arc(0, h / 2, h / 2, Math.PI / 2, 3 * Math.PI / 2, true);
                ctx.restore();
                ctx.fill();
                // Close to new moon the disc is all dark: a thin rim keeps it visible.
                if (Math.abs(p - 0.5) > 0.495) {
                    ctx.lineWidth = 2;
                    ctx.strokeStyle = Qt.rgba(0xd4 / 255, 0x2d / 255, 0x88 / 255, 0x80 / 255);
                    ctx.beginPath();
                    ctx.ellipse(1, 1, w - 2, h - 2);
                    ctx.stroke();
                }
            }
        }
    }
}
