#!/usr/bin/env bash
# Measures what a souvenir costs the runtime thread, inside the stand-in game under Wine: five
# unlocks 8 s apart with screenshots on, then the same with screenshots off, at 1920 x 1080 and at
# 3840 x 2160. The capture happens on the pass that starts the toast, so that pass's time less the
# same pass without a souvenir is how much later the toast starts; the passes of the 2 s after
# (the toast's entrance, the souvenir thread encoding meanwhile) show whether the pace holds.
# Prints, per size and setting, the longest pass of the toast stretch, the mean and how many passes
# took longer than a 16 ms period (microseconds); the stand-in game's "passes" lines measure them.
# Then each read of the screen: on the runtime thread it is what the toast's start waits for, on
# the souvenir thread what the list waits for at most; and per toast how long the push of its first
# picture and the longest push of its stretch took on the runtime thread, and each push over 10 ms
# (a read of the screen on the souvenir thread may hold a push up).
# ACH_MEASURE_BUILD picks the build folder (default build/win64), ACH_SOUVENIR_SIZES the sizes
# (default "1920x1080 3840x2160"). Uses its own Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source "$root/scripts/measure-common.sh"
measure_build

out="$root/out/souvenir-times"
rm -rf "$out"
mkdir -p "$out"
measure_wine "$out" 3900x2300 own

echo "== runtime passes (microseconds): size, screenshots, stretch, passes, longest, mean, over 16 ms"
for size in ${ACH_SOUVENIR_SIZES:-1920x1080 3840x2160}; do
  for shots in on off; do
    run="$out/$size-$shots"
    measure_game_folder "$run/game" "$run/data"
    printf '# id percent unlocked_unix\n1 100 1700000000\n' > "$run/data/progress.txt"
    printf 'theme = own\nsound = off\nscreenshots = %s\n' "$shots" > "$run/data/config.ini"
    {
      echo "wait 3000"
      for id in 7 8 9 10 11; do
        echo "wait 800"
        echo "passes before-$id"
        echo "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"$id\",\"percentComplete\":100}]}}"
        echo "wait 2000"
        echo "passes toast-$id"
        echo "wait 5200"
      done
      echo "quit"
    } > "$run/game/script.txt"
    win_data=$(measure_win_path "$run/data")
    (cd "$run/game" && ACH_DIR="$win_data" STANDIN_SIZE="$size" timeout -k 10 150 "$root/scripts/wine-run" game.exe script.txt) \
      >"$run/wine.txt" 2>&1 </dev/null || echo "(the game at $size, screenshots $shots, ended with $?)"
    awk -v size="$size" -v shots="$shots" '$1 == "passes" && $3 == "count" && $2 ~ /^toast/ {
        printf "  %-9s %-3s %-9s %4d %8d %8d %3d\n", size, shots, $2, $4, $6, $8, $10 }' "$run/game/game-record.txt"
    awk -v size="$size" '$1 == "passes" && $3 == "screen-read" {
        printf "  %-9s screen read %8d us of %s on the %s thread\n", size, $4, $6, $10 }' "$run/game/game-record.txt"
    awk -v size="$size" -v shots="$shots" '$1 == "passes" && $2 ~ /^toast/ && ($3 == "first-push" || $3 == "longest-push" || $3 == "slow-push") {
        printf "  %-9s %-3s %-9s %-12s %8d us\n", size, shots, $2, $3, $4 }' "$run/game/game-record.txt"
    ls "$run/data/screenshots" 2>/dev/null | sed "s/^/  $size souvenir: /" || true
  done
done
