#!/usr/bin/env bash
# Shows a user pack without the game: renders its list pages (every page of All, the first of
# Unlocked and Locked), its Settings tab and a toast of one of its achievements (the first with a
# picture of its own, else the first) to PNG files, with the overlay's own drawing code, text and
# picture decoding (the Windows build of the preview tool, run under Wine), and names the files. What the overlay would log about the pack is printed first.
#
#   bash scripts/try-pack.sh <pack-folder> [--theme own|xbox|playstation] [--language <code>]
#                            [--scale S] [--out <folder>]
#
# The pictures go to out/try-pack/<pack folder's name>/ unless --out says otherwise, named
# <theme>-<language>-<tab>-<page>.png, <theme>-<language>-settings.png and <theme>-<language>-toast.png.
# A third of the achievements count as unlocked (the first ones), so both kinds of rows show.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: bash scripts/try-pack.sh <pack-folder> [--theme own|xbox|playstation] [--language <code>] [--scale S] [--out <folder>]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
pack=$1
shift
[ -f "$pack/list.tsv" ] || { echo "try-pack: $pack has no list.tsv, so it is no pack" >&2; exit 2; }
pack=$(cd "$pack" && pwd)
out="$root/out/try-pack/$(basename "$pack")"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --theme | --language | --scale)
      [ $# -ge 2 ] || usage
      args+=("$1" "$2")
      shift 2
      ;;
    --out)
      [ $# -ge 2 ] || usage
      out=$2
      shift 2
      ;;
    *) usage ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

cd "$root"
bash scripts/deps.sh >/dev/null
build="$root/build/win64"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "${ACH_JOBS:-$(nproc)}" --target ach_preview >/dev/null

# The pack is read from a copy under a plain name, so a folder name outside the Windows code page
# that runs the tool still reads; the pictures land in a plain folder and are then moved.
work=$(mktemp -d "${TMPDIR:-/tmp}/try-pack.XXXXXX")
xvfb_pid=""
export ACH_WINEPREFIX="$build/wineprefix"
cleanup() {
  WINEPREFIX="$ACH_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$pack/." "$work/pack"
mkdir -p "$work/out"

if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
bash scripts/wine-setup "$ACH_WINEPREFIX"

rc=0
# Wine's drive Z: is the Linux root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
bash scripts/wine-run "$build/tools/preview/preview.exe" pack "$(windows_path "$work/pack")" "$(windows_path "$work/out")" \
  "${args[@]}" >"$work/said.txt" 2>&1 || rc=$?
# What the tool said, with the copies' Windows paths turned back into the folders given.
tr -d '\r' <"$work/said.txt" | sed "s|[A-Za-z]:\\\\.*\\\\out\\\\|$out/|; s|[A-Za-z]:\\\\.*\\\\pack|$pack|"
mv "$work/out/"*.png "$out/" 2>/dev/null || true
[ "$rc" -eq 0 ] || { echo "try-pack: the preview failed" >&2; exit "$rc"; }
echo "pictures in $out"
