// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library

// Ranges over phase × 100: start inclusive, end exclusive, an end of 0 standing for 100.
var Phases = [
    { start: 0, end: 1, name: "New Moon" },
    { start: 1, end: 25, name: "Waxing Crescent" },
    { start: 25, end: 26, name: "First Quarter" },
    { start: 26, end: 50, name: "Waxing Gibbous" },
    { start: 50, end: 51, name: "Full Moon" },
    { start: 51, end: 75, name: "Waning Gibbous" },
    { start: 75, end: 76, name: "Third Quarter" },
    { start: 76, end: 0, name: "Waning Crescent" }
]

function phaseName(phase) {
    var value = phase * 100;
    for (var i = 0; i < Phases.length; ++i) {
        var end = Phases[i].end === 0 ? 100 : Phases[i].end;
        if (value >= Phases[i].start && value < end)
            return Phases[i].name;
    }
    return "??";
}

var Zodiacs = [
    { name: "Aries", icon: "\u2648", day: "Day of Warmth", dayShort: "Warmth" },
    { name: "Taurus", icon: "\u2649", day: "Day of Coldness", dayShort: "Coldness" },
    { name: "Gemini", icon: "\u264A", day: "Day of Light", dayShort: "Light" },
    { name: "Cancer", icon: "\u264B", day: "Day of Water", dayShort: "Water" },
    { name: "Leo", icon: "\u264C", day: "Day of Warmth", dayShort: "Warmth" },
    { name: "Virgo", icon: "\u264D", day: "Day of Coldness", dayShort: "Coldness" },
    { name: "Libra", icon: "\u264E", day: "Day of Light", dayShort: "Light" },
    { name: "Scorpio", icon: "\u264F", day: "Day of Water", dayShort: "Water" },
    { name: "Sagittarius", icon: "\u2650", day: "Day of Warmth", dayShort: "Warmth" },
    { name: "Capricorn", icon: "\u2651", day: "Day of Coldness", dayShort: "Coldness" },
    { name: "Aquarius", icon: "\u2652", day: "Day of Light", dayShort: "Light" },
    { name: "Pisces", icon: "\u2653", day: "Day of Water", dayShort: "Water" }
]

// The sign of index i, or null outside 0–11 (an empty record has no sign).
function zodiac(i) {
    return (typeof i === "number" && i >= 0 && i < 12 && Math.floor(i) === i) ? Zodiacs[i] : null;
}

function zodiacIcon(i) {
    var z = zodiac(i);
    return z ? z.icon : "";
}
