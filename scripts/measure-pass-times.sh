#!/usr/bin/env bash
# Measures how long the overlay's runtime passes take around the start of a toast, inside the
# stand-in game under Wine: five unlocks 8 s apart (own theme, sound on), each with the passes of
# the 0.8 s before it and of the 2 s from it on (the toast's entrance and its sound). The first
# toast also carries the first sound of the process. Prints, per stretch, the number of passes, the
# longest and the mean (microseconds) and how many took longer than a 16 ms period; the stand-in
# game's "passes" line measures them (tools/standin/pass_times.h).
#
# Wine's player has no sound device here and returns at once; ACH_MEASURE_STALL (default "40,20")
# makes the stand-in game's view of it stand in for a slow sound system: the first sound waits
# 40 ms, a stop while a sound plays 20 ms (pass_times.h); "0,0" measures Wine's own player.
# ACH_MEASURE_BUILD picks the build folder (default build/win64). Uses the display in DISPLAY, else
# its own Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build="${ACH_MEASURE_BUILD:-build/win64}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

echo "== building ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" -j "${ACH_JOBS:-$(nproc)}" --target achievements standin_game standin_http >/dev/null

out="$root/out/passes"
game="$out/game"
data="$out/data"
rm -rf "$out"
mkdir -p "$game/mods/achievements" "$data"
cp "$build/tools/standin/game.exe" "$build/tools/standin/libHttpClient.GDK.dll" "$game/"
cp "$build/dll/achievements.dll" "$game/mods/achievements/"
printf '# id percent unlocked_unix\n' > "$data/progress.txt"
printf 'theme = own\ntoast_seconds = 5.5\nsound = on\nvolume = 80\n' > "$data/config.ini"
{
  echo "wait 3000"
  for id in 7 8 9 10 11; do
    echo "passes calm-$id"
    echo "wait 800"
    echo "passes before-$id"
    echo "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"$id\",\"percentComplete\":100}]}}"
    echo "wait 2000"
    echo "passes toast-$id"
    echo "wait 5200"
  done
  echo "quit"
} > "$game/script.txt"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
own_display=""
if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.txt" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  own_display=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start (see $out/xvfb.txt)"; exit 1; }
fi
export ACH_WINEPREFIX="${ACH_WINEPREFIX:-$build/wineprefix}"
timeout -k 10 600 bash scripts/wine-setup "$ACH_WINEPREFIX" || echo "(wine-setup did not finish cleanly)"
if [ -n "$own_display" ]; then
  cleanup() {
    WINEPREFIX="$ACH_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  }
fi
win_data=$(WINEPREFIX="$ACH_WINEPREFIX" WINEDEBUG=-all timeout 60 winepath -w "$data" 2>/dev/null | tr -d '\r' || true)
[ -n "$win_data" ] || win_data="Z:$(printf '%s' "$data" | tr '/' '\\')"
export ACH_DIR="$win_data"
export STANDIN_PLAYER_STALL_MS="${ACH_MEASURE_STALL:-40,20}"

echo "== running the stand-in game: five toasts"
rc=0
(cd "$game" && timeout -k 10 120 "$root/scripts/wine-run" game.exe script.txt) >"$out/wine.txt" 2>&1 </dev/null || rc=$?
[ $rc -eq 0 ] || echo "(the game ended with $rc)"
record="$game/game-record.txt"
grep -q '^passes toast-11 count' "$record" 2>/dev/null || { echo "no pass figures in $record"; cat "$record" 2>/dev/null; exit 1; }
echo "== runtime passes (microseconds): stretch, passes, longest, mean, over 16 ms"
awk '$1 == "passes" && $3 == "count" { printf "  %-10s %4d %8d %8d %3d\n", $2, $4, $6, $8, $10 }' "$record"
echo "== the passes that called the sound player, and every call of the player (microseconds)"
awk '$1 == "passes" && $3 == "sound-pass" { printf "  %-10s pass %8d at %d ms\n", $2, $4, $6 }
     $1 == "passes" && $3 == "sound-call" { printf "  %-10s call %8d at %d ms on the %s thread\n", $2, $4, $6, $8 }' "$record"
