// SPDX-License-Identifier: AGPL-3.0-or-later
// Expected bright limb angles for the engine's tests, from astronomy-engine: run once with
// `node limb-angles.js > ../../tests/data/limb-angles.json` and the result committed.
// The position angle and the parallactic angle use the textbook formulas on astronomy-engine's
// apparent topocentric coordinates and sidereal time; the zenith angle is found independently
// of both, as the bearing from the Moon to the Sun in the observer's horizontal frame.
import * as Astronomy from "astronomy-engine";

const cases = [
    { name: "Berlin evening crescent", utc: "2026-02-19T17:30:00Z", lat: 52.52, lon: 13.405 },
    { name: "Berlin morning crescent", utc: "2026-03-16T05:30:00Z", lat: 52.52, lon: 13.405 },
    { name: "Quito at sunset", utc: "2026-02-19T23:15:00Z", lat: -0.2299, lon: -78.5249 },
    { name: "Quito waning gibbous", utc: "2026-03-06T11:00:00Z", lat: -0.2299, lon: -78.5249 },
    { name: "Sydney first quarter", utc: "2026-03-25T08:00:00Z", lat: -33.8688, lon: 151.2093 },
    { name: "Tromso winter night", utc: "2026-01-05T21:00:00Z", lat: 69.6492, lon: 18.9553 },
];

const rad = Math.PI / 180;
const wrap360 = (d) => ((d % 360) + 360) % 360;

function angles(c) {
    // The engine takes its observer in single precision, as the window sets it.
    const lat = Math.fround(c.lat);
    const lon = Math.fround(c.lon);
    const time = Astronomy.MakeTime(new Date(c.utc));
    const observer = new Astronomy.Observer(lat, lon, 0);
    const moon = Astronomy.Equator(Astronomy.Body.Moon, time, observer, true, true);
    const sun = Astronomy.Equator(Astronomy.Body.Sun, time, observer, true, true);
    const aM = moon.ra * 15 * rad, dM = moon.dec * rad;
    const aS = sun.ra * 15 * rad, dS = sun.dec * rad;
    const chi = Math.atan2(Math.cos(dS) * Math.sin(aS - aM),
                           Math.sin(dS) * Math.cos(dM) - Math.cos(dS) * Math.sin(dM) * Math.cos(aS - aM));
    const h = (Astronomy.SiderealTime(time) * 15 + lon - moon.ra * 15) * rad;
    const q = Math.atan2(Math.sin(h), Math.tan(lat * rad) * Math.cos(dM) - Math.sin(dM) * Math.cos(h));
    // Up is the zenith; the angle runs toward smaller azimuths, as position angles run east.
    const hm = Astronomy.Horizon(time, observer, moon.ra, moon.dec);
    const hs = Astronomy.Horizon(time, observer, sun.ra, sun.dec);
    const d = (hm.azimuth - hs.azimuth) * rad;
    const z = Math.atan2(Math.cos(hs.altitude * rad) * Math.sin(d),
                         Math.sin(hs.altitude * rad) * Math.cos(hm.altitude * rad)
                             - Math.cos(hs.altitude * rad) * Math.sin(hm.altitude * rad) * Math.cos(d));
    return {
        name: c.name,
        utc: c.utc,
        latitude: c.lat,
        longitude: c.lon,
        moonAltitude: Number(hm.altitude.toFixed(3)),
        brightLimbAngle: Number(wrap360(chi / rad).toFixed(4)),
        parallacticAngle: Number((q / rad).toFixed(4)),
        zenithBrightLimbAngle: Number(wrap360(z / rad).toFixed(4)),
    };
}

const result = {
    source: "bench/peer/limb-angles.js with astronomy-engine 2.1.19 (bench/peer/package.json)",
    cases: cases.map(angles),
};
process.stdout.write(JSON.stringify(result, null, 2) + "\n");
