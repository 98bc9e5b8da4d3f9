#!/usr/bin/env python3
"""Golden pictures of the preview scenes: the drawing code checked against pictures a person has
looked at, pixel for pixel.

  golden.py check  --preview PATH [--out DIR]   render the scenes at scales 1 and 2 and compare
  golden.py update --preview PATH [--out DIR]   render them and rewrite the pictures that changed

Scale 1 has every scene of the preview tool, scale 2 the set named in SCALE2 below.
The pictures live in tests/golden/scale<S>/<scene>.png. The workbench build draws text with its
fixed-advance glyphs and stand-in icons, so the same code gives the same pixels on any machine:
the match is exact. A failed check writes, for each scene that differs, the rendered picture and a
map of the differing pixels (red where they differ, the golden picture dimmed elsewhere) to
<out>/diff/. Only the standard library is used.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCALES = (1, 2)
# Every scene is kept at scale 1. At scale 2, where the pictures are four times the size, one scene
# of each screen in each look: the toasts settled, the list pages, the 100% tab, the settings, text
# and pictures.
SCALE2 = ("toast", "list_all", "console_xbox_all", "console_playstation_all", "completion_own_full",
          "completion_xbox_full", "completion_playstation_full", "settings_own", "settings_xbox",
          "settings_playstation", "text", "images")


def read_png(path):
    """(width, height, rgba bytes) of an 8-bit RGBA or RGB PNG, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if width is None:
        raise ValueError(f"{path}: no IHDR")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(f, line, prev, channels)
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if channels == 3:
        rgba = bytearray(width * height * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = out[0::3], out[1::3], out[2::3]
        rgba[3::4] = b"\xff" * (width * height)
        out = rgba
    return width, height, bytes(out)


def unfilter(f, line, prev, bpp):
    n = len(line)
    if f == 0:
        return
    if f == 1:
        for i in range(bpp, n):
            line[i] = (line[i] + line[i - bpp]) & 0xFF
    elif f == 2:
        for i in range(n):
            line[i] = (line[i] + prev[i]) & 0xFF
    elif f == 3:
        for i in range(n):
            left = line[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
    elif f == 4:
        for i in range(n):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + pred) & 0xFF
    else:
        raise ValueError(f"unknown PNG filter {f}")


def write_png(path, width, height, rgba):
    """A compact PNG: RGB when every pixel is opaque, rows unfiltered (the screens' gradients and
    flat runs compress better so than with Sub, Up or Paeth), zlib level 9."""
    opaque = rgba[3::4] == b"\xff" * (width * height)
    if opaque:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
        pixels, channels, colour = bytes(rgb), 3, 2
    else:
        pixels, channels, colour = rgba, 4, 6
    stride = width * channels
    rows = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def render(preview, out):
    """Renders the scenes of each scale into <out>/scale<S>/; {scale: {scene: path}}."""
    listed = subprocess.run([preview, "--list"], stdout=subprocess.PIPE, text=True, check=True).stdout
    every = [line.split()[0] for line in listed.splitlines() if line.strip()]
    missing = [n for n in SCALE2 if n not in every]
    if missing:
        sys.exit(f"golden: no scene named {', '.join(missing)} (the scale 2 set in golden.py)")
    shots = {}
    for s in SCALES:
        folder = os.path.join(out, f"scale{s}")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        names = every if s == 1 else SCALE2
        if s == 1:
            cmds = [[preview, "all", folder, "--scale", "1", "--fixed-text"]]
        else:
            cmds = [[preview, n, os.path.join(folder, n + ".png"), "--scale", str(s), "--fixed-text"] for n in names]
        for cmd in cmds:
            r = subprocess.run(cmd, stdout=subprocess.DEVNULL)
            if r.returncode != 0:
                sys.exit(f"golden: the preview tool failed at scale {s} (exit {r.returncode}): {' '.join(cmd)}")
        shots[s] = {n: os.path.join(folder, n + ".png") for n in names}
    return shots


def difference(golden, shot):
    """None when the pixels are the same, else a line saying how they differ and the diff map."""
    gw, gh, g = golden
    sw, sh, p = shot
    if (gw, gh) != (sw, sh):
        return f"size {sw}x{sh}, golden {gw}x{gh}", None
    if g == p:
        return None, None
    count, worst = 0, 0
    x0, y0, x1, y1 = gw, gh, -1, -1
    diff = bytearray(len(g))
    for i in range(0, len(g), 4):
        d = max(abs(g[i + k] - p[i + k]) for k in range(4))
        if d:
            count += 1
            worst = max(worst, d)
            x, y = (i // 4) % gw, (i // 4) // gw
            x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
            diff[i:i + 4] = b"\xff\x00\x00\xff"
        else:
            diff[i:i + 4] = bytes((g[i] // 4, g[i + 1] // 4, g[i + 2] // 4, 255))
    return (f"{count} pixels differ (by up to {worst} of 255) within x {x0}..{x1}, y {y0}..{y1}",
            (gw, gh, bytes(diff)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("check", "update"))
    ap.add_argument("--preview", required=True, help="the workbench build's preview tool")
    ap.add_argument("--out", default=os.path.join(os.getcwd(), "golden-run"), help="where renders go")
    args = ap.parse_args()
    shots = render(args.preview, args.out)
    diff_dir = os.path.join(args.out, "diff")
    shutil.rmtree(diff_dir, ignore_errors=True)
    failures, written, removed = [], [], []
    for s in SCALES:
        gold_dir = os.path.join(HERE, f"scale{s}")
        os.makedirs(gold_dir, exist_ok=True)
        golds = {n[:-4] for n in os.listdir(gold_dir) if n.endswith(".png")}
        for scene, path in shots[s].items():
            gold = os.path.join(gold_dir, scene + ".png")
            shot = read_png(path)
            if scene not in golds:
                why, diff = "no golden picture yet", None
            else:
                why, diff = difference(read_png(gold), shot)
            if why is None:
                continue
            if args.mode == "update":
                write_png(gold, *shot)
                written.append(f"scale{s}/{scene}.png ({why})")
                continue
            failures.append(f"scale{s}/{scene}: {why}")
            os.makedirs(diff_dir, exist_ok=True)
            shutil.copy(path, os.path.join(diff_dir, f"scale{s}-{scene}.png"))
            if diff:
                write_png(os.path.join(diff_dir, f"scale{s}-{scene}-diff.png"), *diff)
        for scene in sorted(golds - set(shots[s])):
            if args.mode == "update":
                os.remove(os.path.join(gold_dir, scene + ".png"))
                removed.append(f"scale{s}/{scene}.png")
            else:
                failures.append(f"scale{s}/{scene}: golden picture of a scene the preview tool no longer has")
    count = sum(len(v) for v in shots.values())
    if args.mode == "update":
        for w in written:
            print(f"golden: wrote {w}")
        for r in removed:
            print(f"golden: removed {r}")
        print(f"golden: {len(written)} written, {len(removed)} removed, {count - len(written)} unchanged; "
              "look at each written picture before committing it")
        return 0
    for f in failures:
        print(f"golden: {f}")
    if failures:
        print(f"golden: {len(failures)} of {count} pictures differ; renders and diff maps in {diff_dir}. "
              "After a deliberate change of look: bash scripts/golden.sh, then look at the pictures and commit them")
        return 1
    print(f"golden: all {count} pictures match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
