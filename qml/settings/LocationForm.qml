// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import UI 1.0
import Geo 1.0
import "../controls"
import "location.js" as Place

// The observer's place: a world map (hover shows the nearest city, a click takes it), a city
// search, and latitude and longitude fields for a place of one's own.
Item {
    id: root

    property int buttonWidth: 50
    readonly property real longitude: Geo.location.longitude
    readonly property real latitude: Geo.location.latitude
    // The mouse on the map, in map pixels; hovered while it is over the map.
    property point mouse: Qt.point(0, 0)
    readonly property bool hovered: mapMouse.containsMouse
    property var nearLocation: null
    property real nearLongitude: 0
    property real nearLatitude: 0
    property string nearName: ""
    property real nearOpacity: hovered && nearName !== "" ? 1 : 0
    property LocationList locations: LocationList {}
    // When the newest search and map hover were asked for and when their answers arrived, in
    // milliseconds: the latency benchmark reads them.
    property real searchAskedAt: 0
    property real searchAnsweredAt: 0
    property real hoverAskedAt: 0
    property real hoverAnsweredAt: 0
    readonly property Item mapItem: map
    readonly property Item cityInput: city
    readonly property Item latitudeInput: latitudeField
    readonly property Item longitudeInput: longitudeField

    function showLocation() {
        city.setText(Place.displayName(Geo.location));
        latitudeField.setText(Geo.location.latitude);
        longitudeField.setText(Geo.location.longitude);
    }

    function hoverAt(x, y) {
        mouse = Qt.point(x, y);
        // One request per move: Geo answers only the newest of those still waiting.
        hoverAskedAt = Date.now();
        Geo.searchCoords(Place.xToLongitude(x, map.width), Place.yToLatitude(y, map.height));
    }

    function takeNearest() {
        if (nearName !== "" && nearLocation)
            Geo.location = nearLocation;
    }

    implicitWidth: 500 * UI.ppp
    implicitHeight: 300 * UI.ppp

    onNearOpacityChanged: canvas.requestPaint()
    onLongitudeChanged: canvas.requestPaint()
    onLatitudeChanged: canvas.requestPaint()
    onMouseChanged: canvas.requestPaint()
    Behavior on nearOpacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    Connections {
        target: Geo
        function onLocationChanged() {
            root.showLocation();
        }
        function onSearchCompleted(list) {
            root.locations = list;
            var names = [];
            for (var i = 0; i < list.length; ++i)
                names.push(Place.displayName(list.at(i)));
            city.options = names;
            root.searchAnsweredAt = Date.now();
        }
        function onSearchCoordsCompleted(near) {
            // Cleared first, so the same name found again still counts as a change.
            root.nearName = "";
            root.nearLocation = near;
            root.nearLongitude = near.longitude;
            root.nearLatitude = near.latitude;
            root.nearName = near.name;
            canvas.requestPaint();
            root.hoverAnsweredAt = Date.now();
        }
    }

    Column {
        anchors.fill: parent
        spacing: 6 * UI.ppp

        Item {
            id: map
            objectName: "map"
            width: parent.width
            height: 200 * UI.ppp

            Image {
                anchors.fill: parent
                source: resourcePath + "images/map-world.svg"
                fillMode: Image.Stretch
                // Drawn at the size shown: sharp coasts at every scale.
                sourceSize: Qt.size(width, height)
                smooth: true
            }

            Canvas {
                id: canvas
                anchors.fill: parent

                function marker(ctx, longitude, latitude, fill, stroke, alpha) {
                    var radius = 5 * UI.ppp;
                    ctx.globalAlpha = alpha;
                    ctx.fillStyle = fill;
                    ctx.strokeStyle = stroke;
                    ctx.lineWidth = 1;
                    ctx.beginPath();
                    ctx.arc(Place.longitudeToX(longitude, width), Place.latitudeToY(latitude, height),
                            radius, 0, 2 * Math.PI);
                    ctx.fill();
                    ctx.stroke();
                }

                onPaint: {
                    var ctx = getContext("2d");
                    ctx.clearRect(0, 0, width, height);
                    marker(ctx, root.longitude, root.latitude, "#CB3686", "#CB3686", 1.0);
                    if (root.nearName !== "")
                        marker(ctx, root.nearLongitude, root.nearLatitude, "#FFFFFF", "#888888",
                               0.9 * root.nearOpacity);
                }
            }

            MouseArea {
                id: mapMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPositionChanged: root.hoverAt(mouse.x, mouse.y)
                onClicked: root.takeNearest()
            }
        }

        InputSearch {
            id: city
            property string lastLookup
            objectName: "city"
            width: parent.width
            labelText: qsTr("City")
            placeholder: qsTr("Search city")
            // The database is read after the window shows; a search asked meanwhile is
            // answered once it is.
            status: Geo.ready ? "" : qsTr("loading…")
            buttonWidth: root.buttonWidth
            onSearched: {
                lastLookup = lookup;
                root.searchAskedAt = Date.now();
                Geo.search(lookup);
            }
            onOptionSelected: {
                if (index >= 0 && index < root.locations.length)
                    Geo.location = root.locations.at(index);
            }
        }

        InputText {
            id: latitudeField
            objectName: "latitude"
            width: parent.width
            labelText: qsTr("Latitude")
            isNumber: true
            minimumValue: -90
            maximumValue: 90
            buttonWidth: root.buttonWidth
            onTextEdited: {
                if (Place.differs(text, Geo.location.latitude))
                    Geo.setLatitude(Number(text));
            }
        }

        InputText {
            id: longitudeField
            objectName: "longitude"
            width: parent.width
            labelText: qsTr("Longitude")
            isNumber: true
            minimumValue: -180
            maximumValue: 180
            buttonWidth: root.buttonWidth
            onTextEdited: {
                if (Place.differs(text, Geo.location.longitude))
                    Geo.setLongitude(Number(text));
            }
        }
    }

    Component.onCompleted: showLocation()
}
