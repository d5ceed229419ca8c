// SPDX-License-Identifier: AGPL-3.0-or-later
// A peer to compare the calendar export with: the Moon's events of a year for one place,
// computed with astronomy-engine the way a script would, with the program's definitions:
// the four principal phases (the topocentric elongation reaching 0, 90, 180, 270 degrees);
// the Moon entering a sign (its topocentric longitude on the J2000 ecliptic, less twice the
// precession since J2000, as the program counts signs, in 30-degree signs); the void before
// each entry, from the last exact major aspect (0, 60, 90, 120, 180 degrees) of the Moon to
// the Sun, Mercury ... Pluto.
// Usage: node moon-events.js [year] [latitude] [longitude] [--list]
// Compare its CPU time with `quillaret-cli ics` for the same year and place.
import * as Astronomy from "astronomy-engine";

const args = process.argv.slice(2).filter((a) => a !== "--list");
const list = process.argv.includes("--list");
const year = Number(args[0] ?? 2027);
const latitude = Number(args[1] ?? 52.524368);
const longitude = Number(args[2] ?? 13.41053);
const observer = new Astronomy.Observer(latitude, longitude, 0);
const Bodies = ["Sun", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"];
const Aspects = [0, 60, 90, 120, 180, 240, 270, 300];
const Minute = 1 / 1440;

const wrap360 = (d) => ((d % 360) + 360) % 360;
const wrap180 = (d) => { const w = wrap360(d); return w >= 180 ? w - 360 : w; };

// Topocentric longitude on the J2000 ecliptic.
function longitudeOf(body, time) {
    const geo = body === "Moon" ? Astronomy.GeoMoon(time) : Astronomy.GeoVector(body, time, true);
    const site = Astronomy.ObserverVector(time, observer, false);
    const v = new Astronomy.Vector(geo.x - site.x, geo.y - site.y, geo.z - site.z, time);
    return Astronomy.Ecliptic(v).elon;
}

// The precession in longitude since J2000, in degrees.
function precession(time) {
    const t = time.tt / 36525;
    return (5028.796195 * t + 1.1054348 * t * t) / 3600;
}

const siderealMoon = (time) => wrap360(longitudeOf("Moon", time) - 2 * precession(time));
const elongation = (time) => wrap360(longitudeOf("Moon", time) - longitudeOf("Sun", time));

const events = [];
const start = Astronomy.MakeTime(new Date(Date.UTC(year, 0, 1)));
const stop = Astronomy.MakeTime(new Date(Date.UTC(year + 1, 0, 1)));

// Phases: six-hourly samples of the elongation, each quarter crossed refined.
{
    let a = start;
    let ea = elongation(a);
    for (let b = a.AddDays(0.25); a.ut < stop.ut; a = b, b = b.AddDays(0.25)) {
        const eb = elongation(b);
        const quarter = Math.floor(eb / 90);
        if (quarter !== Math.floor(ea / 90)) {
            const target = quarter * 90;
            const at = Astronomy.Search((x) => wrap180(elongation(x) - target), a, b,
                                        { dt_tolerance_seconds: 1 });
            if (at && at.ut >= start.ut && at.ut < stop.ut) {
                events.push({ type: ["new", "first", "full", "third"][quarter], start: at.date });
            }
        }
        ea = eb;
    }
}

// Sign entries: hourly samples, the crossing refined.
const entries = [];
let t0 = start;
let s0 = Math.floor(siderealMoon(t0) / 30);
for (let t = t0.AddDays(1 / 24); t.ut < stop.ut + 3; t = t.AddDays(1 / 24)) {
    const s = Math.floor(siderealMoon(t) / 30);
    if (s !== s0) {
        const boundary = s * 30;
        const found = Astronomy.Search((x) => wrap180(siderealMoon(x) - boundary), t0, t,
                                       { dt_tolerance_seconds: 1 });
        entries.push({ time: found, sign: s });
        s0 = s;
    }
    t0 = t;
}
for (const e of entries) {
    if (e.time.ut < stop.ut) {
        events.push({ type: "ingress", start: e.time.date, sign: e.sign });
    }
}

// Void of course: back from each entry, hour by hour, to the latest exact aspect.
function differences(time) {
    const moon = longitudeOf("Moon", time);
    return Bodies.map((b) => wrap360(moon - longitudeOf(b, time)));
}
for (const e of entries) {
    let later = e.time.AddDays(-Minute);
    let dLater = differences(later);
    let found = null;
    for (let hours = 0; hours < 24 * 4 && !found; ++hours) {
        const earlier = later.AddDays(-1 / 24);
        const dEarlier = differences(earlier);
        let best = null;
        for (let b = 0; b < Bodies.length; ++b) {
            for (const a of Aspects) {
                const f0 = wrap180(dEarlier[b] - a);
                const f1 = wrap180(dLater[b] - a);
                if (f0 <= 0 && f1 > 0 && f1 - f0 < 90) {
                    const body = Bodies[b];
                    const at = Astronomy.Search(
                        (x) => wrap180(wrap360(longitudeOf("Moon", x) - longitudeOf(body, x)) - a),
                        earlier, later, { dt_tolerance_seconds: 1 });
                    if (at && (!best || at.ut > best.ut)) {
                        best = at;
                    }
                }
            }
        }
        found = best;
        later = earlier;
        dLater = dEarlier;
    }
    if (found && found.ut < stop.ut && e.time.ut >= start.ut) {
        events.push({ type: "void", start: found.date, end: e.time.date });
    }
}

events.sort((a, b) => a.start - b.start);
if (list) {
    for (const e of events) {
        process.stdout.write(`${e.type} ${e.start.toISOString()}${e.end ? " " + e.end.toISOString() : ""}\n`);
    }
}
process.stderr.write(`${events.length} events, ${year}, ${latitude} ${longitude}\n`);
