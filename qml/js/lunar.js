// SPDX-License-Identifier: AGPL-3.0-or-later
.pragma library

// In the order of a record's phaseIndex. Each principal phase is named for one hundredth of
// the cycle centred on its exact instant, so that instant itself carries the name (the
// engine's phaseIndex draws the same bands).
var Phases = [
    { name: "New Moon" },
    { name: "Waxing Crescent" },
    { name: "First Quarter" },
    { name: "Waxing Gibbous" },
    { name: "Full Moon" },
    { name: "Waning Gibbous" },
    { name: "Third Quarter" },
    { name: "Waning Crescent" }
]

function phaseIndex(phase) {
    if (typeof phase !== "number" || !(phase >= 0 && phase <= 1))
        return -1;
    var quarter = phase * 4;
    var nearest = Math.round(quarter);
    if (Math.abs(phase - nearest / 4) < 0.005)
        return (nearest % 4) * 2;
    return (Math.floor(quarter) % 4) * 2 + 1;
}

function phaseName(phase) {
    var i = phaseIndex(phase);
    return i < 0 ? "??" : Phases[i].name;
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
