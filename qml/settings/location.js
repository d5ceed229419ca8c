// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library

// The world map spans longitude -170 at its left edge to +190 at its right, and latitude +90
// at the top to -90 at the bottom.
var MapLeft = -170;

// The place's display name ("Name, Region, Country") cut to 30 characters and "...".
function displayName(location) {
    var name = location ? (location.displayName || "") : "";
    return name.length > 30 ? name.substring(0, 30) + "..." : name;
}

// Longitude to x on a map `width` wide. Places west of the left edge (-180 to -170) lie near
// the right edge, where the map shows them a second time.
function longitudeToX(longitude, width) {
    var lambda = longitude < MapLeft ? longitude + 360 : longitude;
    return (lambda - MapLeft) * width / 360;
}

// x on the map to a longitude in -180…180: the strip right of 180 is the far east of the
// Pacific, -180…-170, where the cities lie that the search must find.
function xToLongitude(x, width) {
    var lambda = x * 360 / width + MapLeft;
    return lambda > 180 ? lambda - 360 : lambda;
}

function latitudeToY(latitude, height) {
    return height / 2 - latitude * height / 180;
}

function yToLatitude(y, height) {
    return (height / 2 - y) * 180 / height;
}

// Whether a typed coordinate differs from the current one as the field shows it (six
// decimals): leaving a field unchanged must not turn a chosen city into a custom place.
function differs(text, current) {
    return Number(text).toFixed(6) !== Number(current).toFixed(6);
}
