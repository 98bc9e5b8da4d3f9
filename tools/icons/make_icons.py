#!/usr/bin/env python3
"""Renders the 54 built-in achievement icons into data/icons/NN.png.

Each icon is a full-bleed square in one consistent style: a two-tone diagonal gradient, a soft top
light, a gentle vignette and one white emblem with a drop shadow. The looks crop the picture to a
disc (the own and xbox toasts) or to a rounded square of any corner (the playstation toast, the
lists), and draw their own rims around it, so the art carries no edge of its own: every pixel of the
square is background, and the emblem stays inside a centred circle that the disc crop never cuts
(an emblem drawn wider is scaled down until it fits).

The emblems and colours are the table below; the SVG sources are written to tools/icons/svg/ and
rendered with rsvg-convert, then the PNG gets gAMA, pHYs and sRGB chunks so every decoder shows the
same colours.

Usage: python3 tools/icons/make_icons.py   (needs rsvg-convert from Debian's librsvg2-bin and the
DejaVu fonts from fonts-dejavu-core)
"""
import math
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SVG_DIR = os.path.join(HERE, "svg")
OUT_DIR = os.path.join(ROOT, "data", "icons")

W = "#ffffff"


def star(cx, cy, r, inner=0.45, points=5, rot=-90):
    import math
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + i * 180 / points)
        pts.append("%.2f,%.2f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return '<polygon points="%s"/>' % " ".join(pts)


def numeral(text):
    return ('<g>%s<text x="64" y="80" text-anchor="middle" font-family="DejaVu Serif" '
            'font-weight="bold" font-size="44" fill="{D}">%s</text></g>') % (
        '<path d="M64 22 L98 34 V62 C98 86 82 100 64 108 C46 100 30 86 30 62 V34 Z"/>', text)


# Emblems drawn in a 128 x 128 box, white fill by default; {D} is the badge's dark colour.
GLYPHS = {
    "palm": '<circle cx="86" cy="40" r="12" opacity="0.55"/>'
            '<path d="M60 104 C62 84 62 66 58 50 L64 49 C69 66 70 84 68 104 Z"/>'
            '<path d="M60 50 C48 36 32 36 22 46 C36 42 46 44 60 52 Z"/>'
            '<path d="M61 49 C56 32 42 24 30 26 C42 32 50 38 60 52 Z"/>'
            '<path d="M62 49 C70 32 86 28 98 34 C84 36 74 40 63 52 Z"/>'
            '<path d="M62 50 C76 42 94 46 102 58 C88 52 76 52 63 53 Z"/>'
            '<path d="M30 106 C44 98 84 98 98 106 Z"/>',
    "flag": '<rect x="34" y="22" width="7" height="86" rx="3"/>'
            '<path d="M41 26 C56 18 70 34 94 26 V64 C70 72 56 56 41 64 Z"/>',
    "bank": '<path d="M64 18 L104 40 H24 Z"/><rect x="26" y="44" width="76" height="6"/>'
            '<rect x="32" y="54" width="10" height="36"/><rect x="50" y="54" width="10" height="36"/>'
            '<rect x="68" y="54" width="10" height="36"/><rect x="86" y="54" width="10" height="36"/>'
            '<rect x="22" y="94" width="84" height="10" rx="2"/>',
    "percent": '<circle cx="42" cy="42" r="14"/><circle cx="86" cy="86" r="14"/>'
               '<circle cx="42" cy="42" r="6" fill="{D}"/><circle cx="86" cy="86" r="6" fill="{D}"/>'
               '<path d="M82 24 L94 32 L46 104 L34 96 Z"/>',
    "shatter": '<rect x="24" y="24" width="80" height="80" rx="6" fill="none" stroke="#fff" stroke-width="8"/>'
               '<path d="M64 64 L40 28 M64 64 L100 44 M64 64 L86 100 M64 64 L28 78 M64 64 L62 28 M64 64 L100 80" '
               'stroke="#fff" stroke-width="4" fill="none" stroke-linecap="round"/>'
               '<circle cx="64" cy="64" r="7"/>',
    "hand": '<path d="M44 60 V34 a6 6 0 0 1 12 0 V56 V26 a6 6 0 0 1 12 0 V56 V30 a6 6 0 0 1 12 0 V60 V44 '
            'a6 6 0 0 1 12 0 V76 C92 96 80 108 64 108 C50 108 42 100 36 90 L24 70 a6 6 0 0 1 10 -6 L44 76 Z"/>',
    "box": '<path d="M64 20 L102 38 V88 L64 108 L26 88 V38 Z"/>'
           '<path d="M64 56 L102 38 M64 56 L26 38 M64 56 V108" stroke="{D}" stroke-width="4" fill="none"/>'
           '<path d="M45 29 L83 47 V60 L91 56 V43 L53 25 Z" fill="{D}" opacity="0.5"/>',
    "trophy": '<path d="M40 22 H88 V50 C88 66 78 76 64 76 C50 76 40 66 40 50 Z"/>'
              '<path d="M40 30 H24 V40 C24 52 32 58 42 58" fill="none" stroke="#fff" stroke-width="6"/>'
              '<path d="M88 30 H104 V40 C104 52 96 58 86 58" fill="none" stroke="#fff" stroke-width="6"/>'
              '<rect x="58" y="74" width="12" height="16"/><rect x="42" y="90" width="44" height="12" rx="3"/>'
              + star(64, 47, 15, inner=0.42).replace("/>", ' fill="{D}"/>'),
    "stunt": '<path d="M14 104 H62 V80 Z"/>'
             '<path d="M56 72 C64 40 88 28 108 34" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
             '<path d="M100 22 L116 36 L96 44 Z"/>'
             '<circle cx="40" cy="44" r="15" fill="none" stroke="#fff" stroke-width="7"/>'
             '<circle cx="40" cy="44" r="5"/><path d="M40 29 V59 M27 36.5 L53 51.5 M27 51.5 L53 36.5" stroke="#fff" stroke-width="2.5"/>'
             '<path d="M74 104 H114" stroke="#fff" stroke-width="6" stroke-linecap="round" opacity="0.6"/>',
    "anchor": '<circle cx="64" cy="28" r="9" fill="none" stroke="#fff" stroke-width="6"/>'
              '<rect x="60" y="36" width="8" height="66"/><rect x="44" y="46" width="40" height="7" rx="3"/>'
              '<path d="M26 70 C28 94 46 104 64 104 C82 104 100 94 102 70" fill="none" stroke="#fff" stroke-width="8" stroke-linecap="round"/>'
              '<path d="M18 76 L26 62 L36 76 Z"/><path d="M92 76 L102 62 L110 76 Z"/>',
    "crosshair": '<circle cx="64" cy="64" r="34" fill="none" stroke="#fff" stroke-width="7"/>'
                 '<circle cx="64" cy="64" r="7"/>'
                 '<rect x="60" y="16" width="8" height="30" rx="3"/><rect x="60" y="82" width="8" height="30" rx="3"/>'
                 '<rect x="16" y="60" width="30" height="8" rx="3"/><rect x="82" y="60" width="30" height="8" rx="3"/>',
    "book": '<path d="M64 36 C52 28 36 26 20 30 V96 C36 92 52 94 64 102 Z"/>'
            '<path d="M64 36 C76 28 92 26 108 30 V96 C92 92 76 94 64 102 Z" opacity="0.85"/>'
            '<path d="M30 44 C40 42 48 43 56 47 M30 56 C40 54 48 55 56 59 M30 68 C40 66 48 67 56 71" '
            'stroke="{D}" stroke-width="3" fill="none" opacity="0.6"/>',
    "crown": '<path d="M22 44 L44 66 L64 30 L84 66 L106 44 L98 92 H30 Z"/>'
             '<rect x="30" y="96" width="68" height="10" rx="3"/>'
             '<circle cx="22" cy="40" r="6"/><circle cx="64" cy="26" r="6"/><circle cx="106" cy="40" r="6"/>',
    "flamingo": '<circle cx="52" cy="26" r="9"/><path d="M58 22 L72 26 L60 32 Z" fill="{D}"/>'
                '<path d="M50 32 C38 44 42 58 56 60" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
                '<path d="M48 62 C62 50 92 54 100 66 C90 78 64 82 48 70 Z"/>'
                '<path d="M70 78 V110 M70 94 L82 88" stroke="#fff" stroke-width="4" fill="none" stroke-linecap="round"/>',
    "cassette": '<rect x="18" y="32" width="92" height="64" rx="8"/>'
                '<rect x="30" y="44" width="68" height="26" rx="13" fill="{D}"/>'
                '<circle cx="46" cy="57" r="8"/><circle cx="82" cy="57" r="8"/>'
                '<path d="M38 96 L44 80 H84 L90 96 Z" fill="{D}" opacity="0.6"/>',
    "shades": '<path d="M14 46 H114 V54 H14 Z"/>'
              '<path d="M18 52 H60 V62 C60 76 52 84 40 84 C28 84 20 76 18 62 Z"/>'
              '<path d="M68 52 H110 V62 C108 76 100 84 88 84 C76 84 68 76 68 62 Z"/>'
              '<path d="M26 60 C28 70 34 76 42 76 M76 60 C78 70 84 76 92 76" fill="none" stroke="{D}" stroke-width="4" '
              'stroke-linecap="round" opacity="0.45"/>',
    "checker": '<rect x="30" y="20" width="6" height="90" rx="2"/>'
               '<path d="M36 24 H102 V72 H36 Z"/>'
               '<path d="M36 24 H52 V40 H36 Z M68 24 H84 V40 H68 Z M52 40 H68 V56 H52 Z M84 40 H102 V56 H84 Z '
               'M36 56 H52 V72 H36 Z M68 56 H84 V72 H68 Z" fill="{D}"/>',
    "joystick": '<rect x="22" y="78" width="84" height="26" rx="8"/>'
                '<rect x="60" y="44" width="8" height="36"/><circle cx="64" cy="38" r="14"/>'
                '<circle cx="88" cy="90" r="6" fill="{D}"/><circle cx="40" cy="90" r="6" fill="{D}"/>',
    "house": '<path d="M64 20 L108 58 H96 V104 H32 V58 H20 Z"/>'
             '<rect x="56" y="74" width="16" height="30" fill="{D}"/>'
             '<rect x="40" y="64" width="12" height="12" fill="{D}"/><rect x="76" y="64" width="12" height="12" fill="{D}"/>',
    "eightball": '<circle cx="64" cy="64" r="42" fill="#1b1b22"/><circle cx="64" cy="64" r="42" fill="none" stroke="#fff" stroke-width="4"/>'
                 '<circle cx="56" cy="56" r="18"/>'
                 '<text x="56" y="65" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="24" fill="#1b1b22">8</text>',
    "golf": '<ellipse cx="64" cy="98" rx="42" ry="10" opacity="0.6"/><ellipse cx="64" cy="98" rx="10" ry="3" fill="{D}"/>'
            '<rect x="62" y="22" width="5" height="76"/><path d="M67 22 L98 34 L67 46 Z"/>'
            '<circle cx="40" cy="86" r="7"/>',
    "lotus": '<path d="M64 24 C78 40 78 70 64 88 C50 70 50 40 64 24 Z"/>'
             '<path d="M60 88 C42 86 28 72 24 50 C40 52 54 64 60 88 Z" opacity="0.9"/>'
             '<path d="M68 88 C86 86 100 72 104 50 C88 52 74 64 68 88 Z" opacity="0.9"/>'
             '<path d="M20 96 C40 88 88 88 108 96 C88 100 40 100 20 96 Z"/>',
    "basketball": '<circle cx="64" cy="64" r="40"/>'
                  '<path d="M64 24 V104 M24 64 H104 M36 36 C48 50 48 78 36 92 M92 36 C80 50 80 78 92 92" '
                  'stroke="{D}" stroke-width="4" fill="none"/>',
    "cards": '<g transform="rotate(-14 64 64)"><rect x="26" y="26" width="48" height="70" rx="6" opacity="0.75"/></g>'
             '<g transform="rotate(10 64 64)"><rect x="50" y="30" width="48" height="70" rx="6"/>'
             '<path d="M74 46 C86 58 92 64 86 72 C82 77 76 74 75 70 L78 82 H70 L73 70 C72 74 66 77 62 72 C56 64 62 58 74 46 Z" fill="{D}"/></g>',
    "spray": '<rect x="44" y="40" width="36" height="66" rx="8"/><rect x="52" y="28" width="20" height="14" rx="3"/>'
             '<rect x="58" y="20" width="14" height="8" rx="2"/>'
             '<circle cx="90" cy="22" r="4"/><circle cx="100" cy="30" r="3"/><circle cx="96" cy="14" r="3"/><circle cx="106" cy="20" r="2.5"/>'
             '<rect x="44" y="58" width="36" height="20" fill="{D}" opacity="0.5"/>',
    "bolt": '<path d="M74 14 L34 72 H60 L50 114 L96 52 H68 Z"/>',
    "drone": '<path d="M36 36 L92 92 M92 36 L36 92" stroke="#fff" stroke-width="8" stroke-linecap="round"/>'
             '<rect x="50" y="54" width="28" height="20" rx="6"/>'
             '<ellipse cx="34" cy="34" rx="16" ry="5"/><ellipse cx="94" cy="34" rx="16" ry="5"/>'
             '<ellipse cx="34" cy="94" rx="16" ry="5"/><ellipse cx="94" cy="94" rx="16" ry="5"/>'
             '<circle cx="64" cy="64" r="4" fill="{D}"/>',
    "target": '<circle cx="64" cy="64" r="44"/><circle cx="64" cy="64" r="33" fill="{D}"/>'
              '<circle cx="64" cy="64" r="22"/><circle cx="64" cy="64" r="11" fill="{D}"/>'
              '<path d="M64 64 L104 24" stroke="#fff" stroke-width="5" stroke-linecap="round"/>'
              '<path d="M98 18 L110 18 L110 30 Z"/>',
    "plate": '<rect x="16" y="54" width="72" height="40" rx="6"/>'
             '<rect x="24" y="62" width="56" height="24" rx="3" fill="{D}" opacity="0.35"/>'
             '<circle cx="82" cy="44" r="20" fill="none" stroke="#fff" stroke-width="7"/>'
             '<path d="M96 58 L112 74" stroke="#fff" stroke-width="10" stroke-linecap="round"/>',
    "bullets": '<path d="M30 104 V56 C30 40 36 30 40 26 C44 30 50 40 50 56 V104 Z"/>'
               '<path d="M54 104 V56 C54 40 60 30 64 26 C68 30 74 40 74 56 V104 Z"/>'
               '<path d="M78 104 V56 C78 40 84 30 88 26 C92 30 98 40 98 56 V104 Z"/>'
               '<rect x="28" y="62" width="72" height="5" fill="{D}" opacity="0.5"/>',
    "paw": '<ellipse cx="64" cy="82" rx="24" ry="20"/>'
           '<ellipse cx="34" cy="58" rx="9" ry="12"/><ellipse cx="52" cy="40" rx="9" ry="13"/>'
           '<ellipse cx="76" cy="40" rx="9" ry="13"/><ellipse cx="94" cy="58" rx="9" ry="12"/>',
    "stars5": star(64, 40, 22) + star(30, 70, 14) + star(98, 70, 14) + star(46, 98, 12) + star(82, 98, 12),
    "siren": '<path d="M40 92 V62 C40 46 50 36 64 36 C78 36 88 46 88 62 V92 Z"/>'
             '<rect x="30" y="92" width="68" height="12" rx="3"/>'
             '<path d="M52 60 C52 52 56 48 62 48" stroke="{D}" stroke-width="5" fill="none" stroke-linecap="round"/>'
             '<path d="M64 14 V26 M28 28 L36 36 M100 28 L92 36 M14 60 H26 M102 60 H114" stroke="#fff" stroke-width="6" stroke-linecap="round"/>',
    "safe": '<rect x="20" y="20" width="88" height="88" rx="10"/>'
            '<circle cx="64" cy="64" r="28" fill="{D}"/><circle cx="64" cy="64" r="20"/>'
            '<path d="M64 44 V52 M84 64 H76 M64 84 V76 M44 64 H52" stroke="{D}" stroke-width="4"/>'
            '<rect x="60" y="34" width="8" height="6" fill="#fff"/>',
    "road": '<path d="M50 20 H78 L108 108 H20 Z"/>'
            '<path d="M64 26 V38 M64 50 V64 M64 78 V98" stroke="{D}" stroke-width="5" stroke-linecap="butt"/>',
    "reeds": '<path d="M18 96 C30 90 38 102 50 96 C62 90 70 102 82 96 C94 90 102 102 110 96" stroke="#fff" stroke-width="6" fill="none" stroke-linecap="round"/>'
             '<path d="M18 110 C30 104 38 116 50 110 C62 104 70 116 82 110 C94 104 102 116 110 110" stroke="#fff" stroke-width="5" fill="none" stroke-linecap="round" opacity="0.6"/>'
             '<rect x="40" y="28" width="4" height="60"/><rect x="36" y="28" width="12" height="26" rx="6"/>'
             '<rect x="64" y="18" width="4" height="70"/><rect x="60" y="18" width="12" height="28" rx="6"/>'
             '<rect x="88" y="34" width="4" height="54"/><rect x="84" y="34" width="12" height="24" rx="6"/>',
    "car": '<path d="M14 82 C14 72 20 68 30 66 L44 50 C48 46 54 44 60 44 H80 C88 44 94 48 100 54 L108 64 '
           'C114 66 116 70 116 76 V86 H14 Z"/>'
           '<path d="M50 54 L40 66 H66 V54 Z M72 54 V66 H98 L92 58 C88 55 84 54 80 54 Z" fill="{D}" opacity="0.7"/>'
           '<circle cx="38" cy="88" r="12" fill="{D}"/><circle cx="38" cy="88" r="7"/>'
           '<circle cx="94" cy="88" r="12" fill="{D}"/><circle cx="94" cy="88" r="7"/>',
    "heart": '<path d="M64 104 C36 84 20 68 20 48 C20 34 30 24 44 24 C54 24 60 30 64 38 C68 30 74 24 84 24 '
             'C98 24 108 34 108 48 C108 68 92 84 64 104 Z"/>'
             '<path d="M14 60 H114 L106 70 L114 80 H14 L22 70 Z" fill="{D}"/>'
             '<path d="M20 64 H108 L102 70 L108 76 H20 L26 70 Z" fill="#fff" opacity="0.9"/>',
    "scissors": '<circle cx="38" cy="90" r="14" fill="none" stroke="#fff" stroke-width="7"/>'
                '<circle cx="90" cy="90" r="14" fill="none" stroke="#fff" stroke-width="7"/>'
                '<path d="M46 78 L84 18 L90 22 L56 84 Z"/><path d="M82 78 L44 18 L38 22 L72 84 Z"/>'
                '<circle cx="64" cy="52" r="4" fill="{D}"/>',
    "key": '<circle cx="40" cy="50" r="24"/><circle cx="40" cy="50" r="9" fill="{D}"/>'
           '<path d="M58 64 L104 104 L96 112 L88 104 L82 110 L76 104 L82 98 L52 70 Z"/>',
    "umbrella": '<path d="M16 62 C18 34 40 18 64 18 C88 18 110 34 112 62 C104 56 96 56 88 62 C80 56 72 56 64 62 '
                'C56 56 48 56 40 62 C32 56 24 56 16 62 Z"/>'
                '<path d="M64 22 C56 34 50 48 48 60 M64 22 C72 34 78 48 80 60" stroke="{D}" stroke-width="3" fill="none" opacity="0.5"/>'
                '<path d="M64 60 L76 108" stroke="#fff" stroke-width="6" stroke-linecap="round"/>'
                '<path d="M22 108 C40 98 88 98 106 108 Z"/>',
    "moon": '<path d="M74 18 C50 22 34 42 34 66 C34 92 56 112 82 110 C94 109 104 104 110 96 '
            'C102 98 94 98 86 96 C64 90 52 70 54 48 C56 34 64 24 74 18 Z"/>'
            + star(90, 40, 10) + star(106, 64, 6) + star(76, 66, 5),
    "phone": '<rect x="36" y="14" width="56" height="100" rx="10"/>'
             '<rect x="42" y="26" width="44" height="74" rx="3" fill="{D}"/>'
             '<path d="M64 80 C52 70 46 64 46 56 C46 50 50 46 55 46 C59 46 62 48 64 52 C66 48 69 46 73 46 '
             'C78 46 82 50 82 56 C82 64 76 70 64 80 Z"/>'
             '<circle cx="64" cy="107" r="3" fill="{D}"/>',
    "sailboat": '<path d="M62 16 V86 H24 Z"/><path d="M68 28 C84 44 94 64 98 86 H68 Z" opacity="0.85"/>'
                '<path d="M16 92 H112 L98 108 H30 Z"/>',
    "duo": '<circle cx="46" cy="42" r="16"/><path d="M16 104 C16 80 28 66 46 66 C64 66 76 80 76 104 Z"/>'
           '<circle cx="84" cy="42" r="16" opacity="0.8"/>'
           '<path d="M54 104 C54 80 66 66 84 66 C102 66 114 80 114 104 Z" opacity="0.8"/>',
    "launder": '<path d="M98 44 A38 38 0 0 0 30 44" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
               '<path d="M30 84 A38 38 0 0 0 98 84" fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
               '<path d="M104 30 L106 52 L86 46 Z"/><path d="M24 98 L22 76 L42 82 Z"/>'
               '<text x="64" y="80" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="46" fill="#fff">$</text>',
    "gem": '<path d="M36 26 H92 L112 50 L64 108 L16 50 Z"/>'
           '<path d="M16 50 H112 M36 26 L48 50 L64 108 L80 50 L92 26 M48 50 L64 26 L80 50" stroke="{D}" stroke-width="3" fill="none" opacity="0.6"/>',
    "parachute": '<path d="M14 54 C16 30 38 14 64 14 C90 14 112 30 114 54 C106 48 98 48 90 54 C82 48 72 48 64 54 '
                 'C56 48 46 48 38 54 C30 48 22 48 14 54 Z"/>'
                 '<path d="M16 54 L58 92 M40 54 L60 90 M64 54 V88 M88 54 L68 90 M112 54 L70 92" stroke="#fff" stroke-width="2.5"/>'
                 '<circle cx="64" cy="94" r="6"/><rect x="58" y="100" width="12" height="16" rx="4"/>',
    "pin": '<path d="M64 114 C48 90 28 72 28 50 C28 30 44 14 64 14 C84 14 100 30 100 50 C100 72 80 90 64 114 Z"/>'
           '<circle cx="64" cy="50" r="15" fill="{D}"/>',
}

# id: (emblem, light colour, dark colour)
ICONS = {
    1: ("palm", "#ffb25b", "#e0457b"),
    2: ("numeral:I", "#6a8dff", "#3a2d8f"),
    3: ("numeral:II", "#6a8dff", "#3a2d8f"),
    4: ("numeral:III", "#6a8dff", "#3a2d8f"),
    5: ("numeral:IV", "#6a8dff", "#3a2d8f"),
    6: ("numeral:V", "#8f7bff", "#2a1f7a"),
    7: ("flag", "#ff7a59", "#9b1d2a"),
    8: ("bank", "#4fd1a5", "#11655a"),
    9: ("percent", "#f6c945", "#9a5b06"),
    10: ("shatter", "#7fd6ff", "#1f5c8f"),
    11: ("hand", "#ff8a65", "#8c2f1b"),
    12: ("box", "#c59cff", "#5b2c91"),
    13: ("trophy", "#ffd54f", "#b26a00"),
    14: ("stunt", "#ff9f43", "#b03a14"),
    15: ("anchor", "#3fd0e0", "#0d4f7a"),
    16: ("crosshair", "#ff6b6b", "#7a1020"),
    17: ("book", "#a1887f", "#4e342e"),
    18: ("crown", "#ffcf40", "#a2401a"),
    19: ("flamingo", "#ff8fc7", "#b0306e"),
    20: ("cassette", "#ff6fb5", "#5a2a8c"),
    21: ("shades", "#ff9ad5", "#8e2a6a"),
    22: ("checker", "#ffd54f", "#8a5a00"),
    23: ("joystick", "#7c9cff", "#2b2f8a"),
    24: ("house", "#66bb6a", "#1b5e20"),
    25: ("eightball", "#43c07a", "#0b5a33"),
    26: ("golf", "#9ccc65", "#2e6b1f"),
    27: ("lotus", "#b39dff", "#4a2e8a"),
    28: ("basketball", "#ffa040", "#8a3a08"),
    29: ("cards", "#ef5350", "#6a1020"),
    30: ("spray", "#35e0b0", "#7a1fa0"),
    31: ("bolt", "#ffe066", "#d0451b"),
    32: ("drone", "#90a4ae", "#263238"),
    33: ("target", "#ff7043", "#7a1f10"),
    34: ("plate", "#4dd0e1", "#1a4a6a"),
    35: ("bullets", "#bcaaa4", "#4e3a30"),
    36: ("paw", "#a5d66b", "#3d5a1a"),
    37: ("stars5", "#ff5252", "#5a0a1a"),
    38: ("siren", "#5c8dff", "#c0182e"),
    39: ("safe", "#b0bec5", "#37474f"),
    40: ("road", "#ffb74d", "#5d4037"),
    41: ("reeds", "#8bc34a", "#1e4d3a"),
    42: ("car", "#ff4f7b", "#5b0f3a"),
    43: ("heart", "#ff6f91", "#2d2f6b"),
    44: ("scissors", "#ce93d8", "#5e2a6e"),
    45: ("key", "#ffca28", "#3e3a8a"),
    46: ("umbrella", "#4fc3f7", "#f08a2a"),
    47: ("moon", "#7986cb", "#1a1f4a"),
    48: ("phone", "#ff80ab", "#4a1a6a"),
    49: ("sailboat", "#29b6f6", "#0d3c6e"),
    50: ("duo", "#ff9e80", "#3949ab"),
    51: ("launder", "#66bb6a", "#0f4d2a"),
    52: ("gem", "#80deea", "#2a3f8f"),
    53: ("parachute", "#ffab40", "#1565c0"),
    54: ("pin", "#26c6da", "#6a1b9a"),
}


EMBLEM_SCALE = 0.8   # emblems are drawn in a 128 box and shown at this share of the icon
SAFE_RADIUS = 50.0   # pixels from the centre that an emblem may reach: the disc crop is 64


def emblem_body(glyph, dark):
    body = numeral(glyph.split(":", 1)[1]) if glyph.startswith("numeral:") else GLYPHS[glyph]
    return body.replace("{D}", dark)


def emblem_group(body, scale, with_shadow=True):
    shadow = ' filter="url(#drop)"' if with_shadow else ""
    return (f'<g transform="translate(64 64) scale({scale:.4f}) translate(-64 -64)"{shadow} fill="{W}">'
            f"\n    {body}\n  </g>")


def svg_for(glyph, light, dark, scale):
    body = emblem_body(glyph, dark)
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{light}"/>
      <stop offset="1" stop-color="{dark}"/>
    </linearGradient>
    <radialGradient id="light" cx="0.3" cy="0.2" r="0.8">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/>
      <stop offset="0.6" stop-color="#ffffff" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="shade" cx="0.5" cy="0.5" r="0.72">
      <stop offset="0.7" stop-color="#000000" stop-opacity="0"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0.3"/>
    </radialGradient>
    <filter id="drop" x="-20%" y="-20%" width="140%" height="140%">
      <feGaussianBlur in="SourceAlpha" stdDeviation="2.2"/>
      <feOffset dx="0" dy="2.5" result="b"/>
      <feComponentTransfer><feFuncA type="linear" slope="0.45"/></feComponentTransfer>
      <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
    </filter>
  </defs>
  <rect width="128" height="128" fill="url(#bg)"/>
  <rect width="128" height="128" fill="url(#light)"/>
  <rect width="128" height="128" fill="url(#shade)"/>
  {emblem_group(body, scale)}
</svg>
'''


def render(svg_path):
    return subprocess.run(["rsvg-convert", "-w", "128", "-h", "128", "-f", "png", svg_path],
                          check=True, capture_output=True).stdout


def png_chunks(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, []
    while pos < len(png):
        n = struct.unpack(">I", png[pos:pos + 4])[0]
        chunks.append((png[pos + 4:pos + 8], png[pos + 8:pos + 8 + n]))
        pos += 12 + n
    return chunks


def paeth(a, b, c):
    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def rgba_rows(png):
    """The pixel rows, as R, G, B, A bytes, of an 8-bit RGB or RGBA non-interlaced PNG (what
    rsvg-convert writes: RGB when every pixel is opaque)."""
    chunks = png_chunks(png)
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert depth == 8 and ctype in (2, 6) and interlace == 0, (depth, ctype, interlace)
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(b"".join(d for k, d in chunks if k == b"IDAT"))
    stride, rows, prev = w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            line[x] = (line[x] + (0, a, b, (a + b) // 2, paeth(a, b, c))[f]) & 0xFF
        prev = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(bytes(line))
    return w, h, rows


def filtered_row(line, prev):
    """The row under the PNG filter that leaves the smallest sum of magnitudes (the usual choice)."""
    best = None
    for f in range(5):
        out = bytearray([f])
        for x in range(len(line)):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            out.append((line[x] - (0, a, b, (a + b) // 2, paeth(a, b, c))[f]) & 0xFF)
        cost = sum(v if v < 128 else 256 - v for v in out[1:])
        if best is None or cost < best[0]:
            best = (cost, out)
    return bytes(best[1])


def emblem_reach(glyph, path):
    """How far from the centre the emblem's ink reaches at the standard scale, in pixels."""
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
                + emblem_group(emblem_body(glyph, "#ffffff"), EMBLEM_SCALE, with_shadow=False) + "</svg>")
    w, h, rows = rgba_rows(render(path))
    reach = 0.0
    for y, row in enumerate(rows):
        for x in range(w):
            if row[x * 4 + 3] > 64:
                reach = max(reach, math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2))
    return reach


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def icon_png(rendered):
    """The rendered picture as the built-in icons are stored: 128 x 128, 8-bit RGBA, not interlaced,
    with sRGB, gAMA and pHYs so every decoder shows the same colours, and nothing else."""
    w, h, rows = rgba_rows(rendered)
    assert (w, h) == (128, 128), (w, h)
    prev, data = bytes(w * 4), b""
    for row in rows:
        data += filtered_row(row, prev)
        prev = row
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    out += chunk(b"sRGB", b"\x00") + chunk(b"gAMA", struct.pack(">I", 45455))
    out += chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))
    out += chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")
    return out


def main():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(OUT_DIR, exist_ok=True)
    probe = os.path.join(SVG_DIR, ".reach.svg")
    for i in range(1, 55):
        glyph, light, dark = ICONS[i]
        reach = emblem_reach(glyph, probe)
        scale = EMBLEM_SCALE * min(1.0, SAFE_RADIUS / reach)
        svg_path = os.path.join(SVG_DIR, "%02d.svg" % i)
        with open(svg_path, "w") as f:
            f.write(svg_for(glyph, light, dark, scale))
        png = icon_png(render(svg_path))
        assert len(png) < 65536, (i, len(png))
        with open(os.path.join(OUT_DIR, "%02d.png" % i), "wb") as f:
            f.write(png)
    os.remove(probe)
    print("rendered 54 icons into", OUT_DIR)


if __name__ == "__main__":
    sys.exit(main())
