// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick 2.6
import QtTest 1.1
import UI 1.0
import Geo 1.0
import Global 1.0
import "../../../qml/controls"
import "../../../qml/settings"
import "../../../qml/settings/location.js" as Place

Item {
    id: top
    width: 600
    height: 600

    // Stands in for the main window: the drop-downs find it by this id.
    Item {
        id: window
        property int overlayOn: 0
        property int overlayOff: 0
        property rect modalRect
        function setModalWindow(item, rect) { modalRect = rect; overlayOn++; }
        function enableModalOverlay(value) { if (value) overlayOn++; else overlayOff++; }
    }

    Component { id: numberComponent; InputText { width: 300; height: 27; isNumber: true; minimumValue: -90; maximumValue: 90 } }
    Component { id: searchComponent; InputSearch { width: 300; height: 27 } }
    Component { id: formComponent; LocationForm { width: 300; height: 300; buttonWidth: 70 } }
    Component { id: pageComponent; SettingsPage { width: 600; height: 600 } }

    SignalSpy { id: searchSpy; target: Geo; signalName: "searchCompleted" }
    SignalSpy { id: nearSpy; target: Geo; signalName: "searchCoordsCompleted" }
    SignalSpy { id: changeSpy; target: Geo; signalName: "locationChanged" }

    TestCase {
        name: "Settings"
        when: windowShown

        // The name itself comes from the location record; the form cuts it.
        function place(displayName) {
            return { displayName: displayName };
        }

        function test_displayName_data() {
            return [
                { tag: "exactly 30 kept", location: place("Abcdefghij, Klmnopqrst, Uvwxyz"),
                  expected: "Abcdefghij, Klmnopqrst, Uvwxyz" },
                { tag: "longer cut to 30 and ...",
                  location: place("Santa Cruz de la Sierra, Santa Cruz, Bolivia"),
                  expected: "Santa Cruz de la Sierra, Santa..." },
                { tag: "no record", location: null, expected: "" }
            ];
        }

        function test_displayName(data) {
            compare(Place.displayName(data.location), data.expected);
        }

        // The map runs from -170 at the left to 190 at the right; -180…-170 is drawn near the
        // right edge and read back as such.
        function test_projection_data() {
            return [
                { tag: "left edge", longitude: -170, x: 0 },
                { tag: "Greenwich", longitude: 0, x: 170 },
                { tag: "Berlin", longitude: 13.4, x: 183.4 },
                { tag: "date line", longitude: 180, x: 350 },
                { tag: "far east of the Pacific", longitude: -175, x: 355 },
                { tag: "-180", longitude: -180, x: 350 }
            ];
        }

        function test_projection(data) {
            var width = 360;
            fuzzyCompare(Place.longitudeToX(data.longitude, width), data.x, 1e-9);
            var back = Place.xToLongitude(data.x, width);
            fuzzyCompare(back === 180 && data.longitude === -180 ? -180 : back, data.longitude, 1e-9);
            verify(back >= -180 && back <= 180);
        }

        function test_latitude_data() {
            return [
                { tag: "north pole", latitude: 90, y: 0 },
                { tag: "equator", latitude: 0, y: 100 },
                { tag: "south", latitude: -45, y: 150 }
            ];
        }

        function test_latitude(data) {
            fuzzyCompare(Place.latitudeToY(data.latitude, 200), data.y, 1e-9);
            fuzzyCompare(Place.yToLatitude(data.y, 200), data.latitude, 1e-9);
        }

        // Six decimals; what does not read is 0; out of range is refused and nothing emitted.
        function test_numberField_data() {
            return [
                { tag: "decimal", typed: "52.5", shown: "52.500000", emitted: true },
                { tag: "negative", typed: " -33.868 ", shown: "-33.868000", emitted: true },
                { tag: "not a number", typed: "north", shown: "0.000000", emitted: true },
                { tag: "above the range", typed: "91", shown: "12.000000", emitted: false },
                { tag: "below the range", typed: "-90.5", shown: "12.000000", emitted: false },
                { tag: "edge of the range", typed: "90", shown: "90.000000", emitted: true }
            ];
        }

        function test_numberField(data) {
            var field = createTemporaryObject(numberComponent, top);
            field.setText(12);
            compare(field.inputText, "12.000000");
            var edited = [];
            field.textEdited.connect(function (text) { edited.push(text); });
            var input = findChild(field, "field");
            input.forceActiveFocus();
            input.text = data.typed;
            keyClick(Qt.Key_Return);
            compare(input.text, data.shown);
            compare(field.inputText, data.shown);
            compare(edited, data.emitted ? [data.shown] : []);
            verify(!input.activeFocus);
        }

        // While the list has nothing to give it says why, and that line cannot be picked.
        function test_searchStatus() {
            var search = createTemporaryObject(searchComponent, top);
            var picked = [];
            search.optionSelected.connect(function (index) { picked.push(index); });
            search.options = ["Berlin", "Bernau"];
            search.status = "loading…";
            compare(search.shownRows, ["loading…"]);
            search.pick(0);
            compare(picked, []);
            search.status = "";
            compare(search.shownRows, ["Berlin", "Bernau"]);
            search.pick(1);
            compare(picked, [1]);
            compare(search.inputText, "Bernau");
        }

        function pickCity(form, lookup, displayName) {
            searchSpy.clear();
            var city = findChild(form, "city");
            var input = findChild(city, "input");
            input.forceActiveFocus();
            verify(city.inSearch);
            input.text = lookup;
            tryVerify(function () { return city.options.indexOf(displayName) >= 0; }, 5000);
            changeSpy.clear();
            city.pick(city.options.indexOf(displayName));
            compare(Geo.location.name, displayName.split(", ")[0]);
            return city;
        }

        // Picking a row sets the place; leaving a coordinate field unchanged keeps it; a
        // coordinate out of range is refused; an abandoned search shows the place again.
        // (Each edit ends by leaving the field; Return is covered by the number field test.)
        function test_form() {
            // From a place of one's own, so that picking Berlin is a change.
            Geo.setLatitude(0);
            var form = createTemporaryObject(formComponent, top);
            window.overlayOff = 0;
            var city = pickCity(form, "berlin", "Berlin, State of Berlin, Germa...");
            compare(Geo.location.country, "Germany");
            compare(changeSpy.count, 1);
            compare(findChild(city, "input").text, "Berlin, State of Berlin, Germa...");
            verify(!city.dropdownVisible);
            // The list went away, and the overlay with it.
            verify(window.overlayOff >= 1);

            var latitude = findChild(form, "latitude");
            compare(latitude.inputText, Geo.location.latitude.toFixed(6));
            var input = findChild(latitude, "field");
            input.forceActiveFocus();
            input.focus = false;
            compare(Geo.location.name, "Berlin");
            compare(changeSpy.count, 1);

            input.forceActiveFocus();
            input.text = "91";
            input.focus = false;
            compare(Geo.location.name, "Berlin");
            compare(input.text, Geo.location.latitude.toFixed(6));

            var longitude = findChild(form, "longitude");
            var lonInput = findChild(longitude, "field");
            lonInput.forceActiveFocus();
            lonInput.text = "-181";
            lonInput.focus = false;
            compare(Geo.location.name, "Berlin");

            // Typed and left without a pick.
            var cityInput = findChild(city, "input");
            cityInput.forceActiveFocus();
            cityInput.text = "xyzzy";
            cityInput.focus = false;
            compare(cityInput.text, "Berlin, State of Berlin, Germa...");
            compare(Geo.location.name, "Berlin");

            // A real change becomes a custom place.
            input.forceActiveFocus();
            input.text = "10";
            input.focus = false;
            compare(Geo.location.name, "Custom city");
            compare(Geo.location.latitude, 10);
            compare(cityInput.text, "Custom city");
        }

        // The strip right of 180 finds the cities just east of -180 (Samoa at -171.8).
        function test_mapRightEdge() {
            var form = createTemporaryObject(formComponent, top);
            var map = findChild(form, "map");
            nearSpy.clear();
            form.hoverAt(Place.longitudeToX(-171.76, map.width), Place.latitudeToY(-13.83, map.height));
            nearSpy.wait(5000);
            compare(form.nearLocation.country, "Samoa");
            verify(form.nearLongitude < -170);
        }

        // A click takes the nearest city; with none known it changes nothing.
        function test_mapClick() {
            var form = createTemporaryObject(formComponent, top);
            var map = findChild(form, "map");
            changeSpy.clear();
            form.takeNearest();
            compare(changeSpy.count, 0);
            nearSpy.clear();
            form.hoverAt(Place.longitudeToX(2.35, map.width), Place.latitudeToY(48.86, map.height));
            nearSpy.wait(5000);
            form.takeNearest();
            compare(Geo.location.country, "France");
        }

        function test_scaleAndUpdates() {
            var page = createTemporaryObject(pageComponent, top);
            var scale = findChild(page, "scale");
            compare(scale.options, UI.scaleOptions);
            compare(scale.selectedIndex, UI.scaleIndex < 0 ? UI.storedScaleIndex : UI.scaleIndex);
            // The window may not fit a larger scale on this screen: the control then shows the
            // scale actually applied.
            scale.selectedIndex = 1;
            compare(scale.selectedIndex, UI.scaleIndex);
            UI.scaleIndex = 0;
            compare(scale.selectedIndex, 0);

            Global.updatesEnabled = true;
            var page2 = createTemporaryObject(pageComponent, top);
            if (!updaterBuilt) {
                // Built without the updater: nothing to switch on, nothing shown.
                compare(Global.updatesEnabled, false);
                verify(!findChild(page2, "updateSwitch").visible);
                return;
            }
            verify(findChild(page2, "updateSwitch").visible);
            verify(page2.updatesOn);
            page2.setUpdates(false);
            compare(Global.updatesEnabled, false);
        }

        function test_credits() {
            var page = createTemporaryObject(pageComponent, top);
            var link = findChild(page, "creditsLink");
            var credits = findChild(page, "credits");
            verify(!credits.visible);
            mouseClick(link);
            verify(credits.visible);
            // The shipped file, read from the resource path: every source the licences name.
            var text = findChild(page, "creditsText").text;
            var names = ["GeoNames", "CC BY 4.0", "Natural Earth", "Clementine", "PT Sans",
                         "Font Awesome", "DejaVu"];
            for (var i = 0; i < names.length; ++i)
                verify(text.indexOf(names[i]) >= 0, names[i]);
            keyClick(Qt.Key_Escape);
            verify(!credits.visible);
            // The keyboard is back where it was, and opens the credits again.
            verify(link.activeFocus);
            keyClick(Qt.Key_Return);
            verify(credits.visible);
        }
    }
}
