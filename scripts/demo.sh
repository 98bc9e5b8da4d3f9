#!/usr/bin/env bash
# Installs what is missing, builds the release DLL, lays out a stand-in game folder with
# mods\achievements\achievements.dll, runs the stand-in game through demo/script.txt under Xvfb
# (when there is no display), saves screenshots to out/demo/, and prints the log and the data
# folder's files.
#
# Every step that could wait on Wine or X has a time limit, so the demo ends on its own.
# ACH_DEMO_BUILD picks another build folder (default build/win64), ACH_DEMO_TIMEOUT the seconds
# the game may run (default 240).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh

build="${ACH_DEMO_BUILD:-build/win64}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
game_timeout="${ACH_DEMO_TIMEOUT:-240}"

echo "== building ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target achievements standin_game standin_http

out="$root/out/demo"
game="$out/game"
data="$out/data"
rm -rf "$out"
mkdir -p "$game/mods/achievements" "$data"
cp "$build/tools/standin/game.exe" "$build/tools/standin/libHttpClient.GDK.dll" "$game/"
cp "$build/dll/achievements.dll" "$game/mods/achievements/"
cp -r demo/. "$game/"
# A returning player's (empty) record: on a first run the overlay imports the game's reports
# quietly, without toasts, and the demo is there to show them.
printf '# id percent unlocked_unix\n' > "$data/progress.txt"

pids=()
own_display=""
cleanup() {
  # Wine's desktop process lives on in the prefix's wineserver, tied to the display it started on:
  # when that display is the demo's own Xvfb, end the wineserver with it, or later runs in the same
  # prefix (the tests) cannot create windows.
  if [ -n "$own_display" ] && [ -n "${ACH_WINEPREFIX:-}" ]; then
    WINEPREFIX="$ACH_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null || true
    own_display=""
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 +extension Composite -nolisten tcp >"$out/xvfb.txt" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  own_display=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start (see $out/xvfb.txt)"; exit 1; }
  echo "== Xvfb on $DISPLAY"
  # Without a compositing manager X shows layered windows unblended: the toast's soft shadow and
  # fades would come out as hard dark edges in the screenshots.
  if command -v xcompmgr >/dev/null; then
    xcompmgr >"$out/xcompmgr.txt" 2>&1 &
    pids+=($!)
    sleep 0.5
  fi
fi

export ACH_WINEPREFIX="${ACH_WINEPREFIX:-$build/wineprefix}"
echo "== Wine prefix $ACH_WINEPREFIX"
# A new prefix takes a while to make; a stuck one must not stop the demo.
timeout -k 10 600 bash scripts/wine-setup "$ACH_WINEPREFIX" || echo "(wine-setup did not finish cleanly)"

# The game asks for screenshots through shot-request.txt; this loop takes them.
(
  while :; do
    if [ -f "$game/shot-request.txt" ]; then
      name=$(tr -d '\r\n' < "$game/shot-request.txt")
      [ -n "$name" ] && timeout 20 import -window root "$out/$name.png" 2>/dev/null || true
      rm -f "$game/shot-request.txt"
    fi
    sleep 0.05
  done
) &
pids+=($!)

# The data folder as a Windows path, set inside Wine from the Linux side (non-empty, so it arrives).
win_data=$(WINEPREFIX="$ACH_WINEPREFIX" WINEDEBUG=-all timeout 60 winepath -w "$data" 2>/dev/null | tr -d '\r' || true)
[ -n "$win_data" ] || win_data="Z:$(printf '%s' "$data" | tr '/' '\\')"
export ACH_DIR="$win_data"

echo "== playing demo/script.txt (at most ${game_timeout} s)"
# Wine's output goes to a file: its helper processes outlive the game and would hold a pipe open.
rc=0
(cd "$game" && timeout -k 10 "$game_timeout" "$root/scripts/wine-run" game.exe script.txt) \
  >"$out/wine.txt" 2>&1 </dev/null || rc=$?
[ $rc -eq 124 ] && echo "(the game did not finish in ${game_timeout} s and was stopped)"

cp "$game/game-record.txt" "$out/game-record-main.txt" 2>/dev/null || true

# Further plays, one game start each with its own settings and fresh record: the other looks and
# places of the toast (demo/plays/<name>/config.ini and script.txt).
for play in demo/plays/*/; do
  name=$(basename "$play")
  pdata="$out/data-$name"
  mkdir -p "$pdata"
  printf '# id percent unlocked_unix\n' > "$pdata/progress.txt"
  cp "$play/config.ini" "$pdata/config.ini"
  pwin=$(WINEPREFIX="$ACH_WINEPREFIX" WINEDEBUG=-all timeout 60 winepath -w "$pdata" 2>/dev/null | tr -d '\r' || true)
  [ -n "$pwin" ] || pwin="Z:$(printf '%s' "$pdata" | tr '/' '\\')"
  echo "== playing demo/plays/$name"
  (cd "$game" && ACH_DIR="$pwin" timeout -k 10 "$game_timeout" "$root/scripts/wine-run" game.exe "plays\\$name\\script.txt") \
    >"$out/wine-$name.txt" 2>&1 </dev/null || echo "(play $name ended with $?)"
  grep -h "unlocked\|theme" "$pdata/achievements.log" 2>/dev/null | sed "s/^/  /" || true
done
cp "$out/game-record-main.txt" "$game/game-record.txt" 2>/dev/null || true
cleanup
pids=()

echo "== game record"
cat "$game/game-record.txt" 2>/dev/null || echo "(no game-record.txt)"
echo "== data folder ($data)"
(cd "$data" && find . -mindepth 1 | sort | while read -r f; do
  if [ -d "$f" ]; then echo "$f/"; else printf '%s  %s bytes\n' "$f" "$(stat -c %s "$f")"; fi
done)
echo "== achievements.log"
cat "$data/achievements.log" 2>/dev/null || echo "(no log)"
echo "== progress.txt"
cat "$data/progress.txt" 2>/dev/null || echo "(no progress.txt)"
shots=$(ls "$out"/*.png 2>/dev/null || true)
if [ -n "$shots" ]; then
  echo "== screenshots"
  echo "$shots"
fi
