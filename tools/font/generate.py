#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Makes res/fonts/quillaret.ttf: the zodiac signs and lunar symbols of DejaVu Sans.

Run with Debian's python3 (the fontforge module lives there):
    /usr/bin/python3 tools/font/generate.py [DejaVuSans.ttf] [out.ttf]
Needs the Debian packages python3-fontforge and fonts-dejavu-core (pinned to 2.37).

The Bitstream Vera terms let us change the font only under a new name and with the
licence text kept, so the font is renamed "Quillaret" and its licence record stays.
"""
import os
import sys

import fontforge

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TARGET = os.path.join(HERE, "..", "..", "res", "fonts", "quillaret.ttf")
EXPECTED_VERSION = "2.37"

# First and last quarter moons, the twelve signs, and the eight phase pictures.
CODE_POINTS = [0x263D, 0x263E] + list(range(0x2648, 0x2654)) + list(range(0x1F311, 0x1F319))
NAME = "Quillaret"


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    target = sys.argv[2] if len(sys.argv) > 2 else TARGET
    # The head table's dates come from here, so a rerun gives the same bytes.
    os.environ.setdefault("SOURCE_DATE_EPOCH", "1700000000")

    font = fontforge.open(source)
    if font.version != EXPECTED_VERSION:
        sys.exit("expected DejaVu Sans %s, found %s" % (EXPECTED_VERSION, font.version))
    missing = [hex(c) for c in CODE_POINTS if c not in font]
    if missing:
        sys.exit("glyphs missing from the source: " + ", ".join(missing))

    font.selection.none()
    for name in (".notdef", "space"):
        font.selection.select(("more",), name)
    for code in CODE_POINTS:
        font.selection.select(("more", "unicode"), code)
    font.selection.invert()
    font.clear()
    # Kerning and substitutions refer to glyphs that are gone.
    for lookup in font.gpos_lookups + font.gsub_lookups:
        font.removeLookup(lookup)

    licence = dict(((n[1], n[2]) for n in font.sfnt_names if n[0] == "English (US)"))
    for lang, key, _ in list(font.sfnt_names):
        font.appendSFNTName(lang, key, "")
    font.fontname = NAME
    font.familyname = NAME
    font.fullname = NAME
    font.version = "1.0"
    font.appendSFNTName("English (US)", "Copyright", licence["Copyright"])
    font.appendSFNTName("English (US)", "Family", NAME)
    font.appendSFNTName("English (US)", "SubFamily", "Regular")
    font.appendSFNTName("English (US)", "UniqueID", NAME + " 1.0")
    font.appendSFNTName("English (US)", "Fullname", NAME)
    font.appendSFNTName("English (US)", "Version", "Version 1.0; glyphs of DejaVu Sans "
                        + EXPECTED_VERSION)
    font.appendSFNTName("English (US)", "PostScriptName", NAME)
    font.appendSFNTName("English (US)", "License", licence["License"])
    font.appendSFNTName("English (US)", "License URL", licence["License URL"])

    font.generate(target, flags=("opentype", "omit-instructions"))
    print("wrote %s with %d glyphs" % (target, len(list(font.glyphs()))))


if __name__ == "__main__":
    main()
