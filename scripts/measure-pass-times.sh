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

source "$root/scripts/measure-common.sh"
measure_build

out="$root/out/passes"
game="$out/game"
data="$out/data"
rm -rf "$out"
measure_game_folder "$game" "$data"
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

measure_wine "$out" 1920x1080
ACH_DIR=$(measure_win_path "$data")
export ACH_DIR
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
