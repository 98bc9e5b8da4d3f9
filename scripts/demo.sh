#!/usr/bin/env bash
# Installs what is missing, builds the release DLL, lays out a stand-in game folder with
# mods\achievements\achievements.dll, runs the stand-in game through demo/script.txt under Xvfb
# (when there is no display), saves screenshots to out/demo/, and prints the log and progress.txt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target achievements standin_game standin_http

out="$root/out/demo"
game="$out/game"
data="$out/data"
rm -rf "$out"
mkdir -p "$game/mods/achievements" "$data"
cp build/win64/tools/standin/game.exe build/win64/tools/standin/libHttpClient.GDK.dll "$game/"
cp build/win64/dll/achievements.dll "$game/mods/achievements/"
cp demo/* "$game/"

export ACH_WINEPREFIX="$root/build/win64/wineprefix"
bash scripts/wine-setup "$ACH_WINEPREFIX"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  sleep 1
fi

# The game asks for screenshots through shot-request.txt; this loop takes them.
(
  while kill -0 $$ 2>/dev/null; do
    if [ -f "$game/shot-request.txt" ]; then
      name=$(tr -d '\r\n' < "$game/shot-request.txt")
      import -window root "$out/$name.png" 2>/dev/null || true
      rm -f "$game/shot-request.txt"
    fi
    sleep 0.05
  done
) &
shooter=$!

export ACH_DIR_UNIX="$data"
ACH_DIR=$(WINEPREFIX="$ACH_WINEPREFIX" winepath -w "$data" 2>/dev/null)
export ACH_DIR
(cd "$game" && "$root/scripts/wine-run" game.exe script.txt) || true
kill $shooter 2>/dev/null || true
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true

echo "== game record"
cat "$game/game-record.txt" 2>/dev/null || true
echo "== data folder ($data)"
ls -la "$data"
echo "== achievements.log"
cat "$data/achievements.log" 2>/dev/null || echo "(no log)"
echo "== progress.txt"
cat "$data/progress.txt" 2>/dev/null || echo "(no progress.txt)"
ls "$out"/*.png 2>/dev/null && echo "screenshots in $out" || true
