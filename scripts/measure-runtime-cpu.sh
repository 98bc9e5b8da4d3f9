#!/usr/bin/env bash
# Measures the CPU time of the overlay's runtime thread inside the stand-in game under Wine: first
# while nothing is shown (no toast, list closed) for 10 s, then for 7 s from one unlock on, which
# holds the whole life of its toast (own theme, 0.3 + 5.5 + 0.45 s), then for 10 s with the list
# open and untouched (from 1 s after the list key, past its opening animation). Prints CPU
# milliseconds per second of each stretch, the toast's also split into its first 1.5 s (entrance
# and effects, redrawn every 16 ms) and the rest (a held picture, then the exit fade). A second run
# of the game, at a 2880 x 1620 client in the xbox look, then scrolls the open list for 10 s at 8
# presses of Down a second (the list at its largest, every press a selection move or a page turn).
#
# The runtime thread is told apart as the thread that owns the overlay's windows (class
# "QuonAchievements"); the stand-in game's "cpu" script line writes every thread's times and the
# window classes it owns.
#
# ACH_MEASURE_BUILD picks the build folder (default build/win64); ACH_MEASURE_IDLE_MS,
# ACH_MEASURE_TOAST_MS and ACH_MEASURE_LIST_MS change the three stretches (default 10000, 7000 and
# 10000); ACH_MEASURE_SCROLL_MS the scroll (default 10000, 0 leaves it out). Uses the display in
# DISPLAY (at least 2880 x 1620 for the scroll), else its own Xvfb of 3000 x 1700.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

idle_ms="${ACH_MEASURE_IDLE_MS:-10000}"
toast_ms="${ACH_MEASURE_TOAST_MS:-7000}"
list_ms="${ACH_MEASURE_LIST_MS:-10000}"
scroll_ms="${ACH_MEASURE_SCROLL_MS:-10000}"

source "$root/scripts/measure-common.sh"
measure_build

out="$root/out/cpu"
game="$out/game"
data="$out/data"
rm -rf "$out"
measure_game_folder "$game" "$data"
# A returning player, so the unlock gets its toast (a first run imports quietly).
printf '# id percent unlocked_unix\n' > "$data/progress.txt"
printf 'theme = own\ntoast_seconds = 5.5\n' > "$data/config.ini"
split_ms=1500
[ "$toast_ms" -gt "$split_ms" ] || split_ms=$((toast_ms / 2))
cat > "$game/script.txt" <<EOF
# Start-up done (catalogue, icons, fonts) before the first figure.
wait 3000
cpu idle-start
wait $idle_ms
cpu idle-end
string-text {"progressUpdate":{"achievements":[{"id":"7","percentComplete":100}]}}
cpu toast-start
wait $split_ms
cpu toast-split
wait $((toast_ms - split_ms))
cpu toast-end
# The list key (F11), held long enough for a pass to see it; the opening animation ends at 0.3 s.
key 122 down
wait 200
key 122 up
wait 1000
cpu list-start
wait $list_ms
cpu list-end
key 27
wait 300
quit
EOF

measure_wine "$out" 3000x1700
ACH_DIR=$(measure_win_path "$data")
export ACH_DIR

echo "== running the stand-in game: ${idle_ms} ms idle, ${toast_ms} ms from one unlock, ${list_ms} ms with the list open"
rc=0
(cd "$game" && timeout -k 10 $(( (idle_ms + toast_ms + list_ms) / 1000 + 120 )) "$root/scripts/wine-run" game.exe script.txt) \
  >"$out/wine.txt" 2>&1 </dev/null || rc=$?
[ $rc -eq 0 ] || echo "(the game ended with $rc)"

record="$game/game-record.txt"
grep -q '^cpu list-end ' "$record" 2>/dev/null || { echo "no CPU figures in $record"; cat "$record" 2>/dev/null; exit 1; }
grep -q 'unlocked 7' "$data/achievements.log" 2>/dev/null || echo "(warning: the log shows no unlock; see $data/achievements.log)"

echo "== CPU milliseconds per second (runtime thread: the one owning QuonAchievements windows)"
awk '
  $1 == "cpu" && $3 == "at" { at[$2] = $4; next }
  $1 == "cpu" && $3 == "thread" {
    id = $4; ms[$2, id] = $6; ids[id] = 1
    if ($12 ~ /QuonAchievements/) runtime = id
    if ($12 != "-") cls[id] = $12
  }
  function rate(a, b, id) {
    return (ms[b, id] - ms[a, id]) * 1000 / (at[b] - at[a])
  }
  END {
    if (runtime == "") { print "no thread owns the overlay windows"; exit 1 }
    idle = rate("idle-start", "idle-end", runtime)
    toast = rate("toast-start", "toast-end", runtime)
    printf "runtime thread %s: idle %.2f ms/s over %.1f s, during the toast %.2f ms/s over %.1f s\n", \
           runtime, idle, (at["idle-end"] - at["idle-start"]) / 1000, toast, (at["toast-end"] - at["toast-start"]) / 1000
    printf "  of the toast: first %.1f s %.2f ms/s, the rest %.2f ms/s\n", (at["toast-split"] - at["toast-start"]) / 1000, \
           rate("toast-start", "toast-split", runtime), rate("toast-split", "toast-end", runtime)
    list = rate("list-start", "list-end", runtime)
    printf "  list open and untouched: %.2f ms/s over %.1f s, %.2f x idle\n", list, \
           (at["list-end"] - at["list-start"]) / 1000, (idle > 0 ? list / idle : 0)
    printf "every thread of the game (ms/s idle, ms/s toast, window classes):\n"
    ti = 0; tt = 0
    for (id in ids) {
      if (!((("idle-start", id) in ms) && (("toast-end", id) in ms))) continue
      i = rate("idle-start", "idle-end", id); t = rate("toast-start", "toast-end", id)
      ti += i; tt += t
      printf "  thread %-6s %8.2f %8.2f  %s\n", id, i, t, (id in cls) ? cls[id] : "-"
    }
    printf "  whole game   %8.2f %8.2f\n", ti, tt
    printf "(Wine counts thread time in clock ticks of 10 ms: %.2f ms/s is one tick over the idle stretch)\n", \
           10000 / (at["idle-end"] - at["idle-start"])
  }' "$record"

[ "$scroll_ms" -gt 0 ] || exit 0
# The scroll: a second game in its own folder, the xbox look, the client at 2880 x 1620 (the list
# scale held at 2), the list opened and past its animation, then Down pressed 8 times a second.
sgame="$out/scroll-game"
sdata="$out/scroll-data"
mkdir -p "$sgame/mods/achievements" "$sdata"
cp "$game/game.exe" "$game/libHttpClient.GDK.dll" "$sgame/"
cp "$game/mods/achievements/achievements.dll" "$sgame/mods/achievements/"
printf '# id percent unlocked_unix\n1 100 1700000000\n2 100 1700000100\n3 100 1700000200\n' > "$sdata/progress.txt"
printf 'theme = xbox\n' > "$sdata/config.ini"
presses=$(( scroll_ms * 8 / 1000 ))
{
  echo "resize 2880 1620"
  echo "wait 3000"
  echo "memory start"
  echo "key 122 down"
  echo "wait 200"
  echo "key 122 up"
  echo "wait 1000"
  echo "passes opened"
  echo "cpu scroll-start"
  for _ in $(seq "$presses"); do
    # A tap holds the key 60 ms and waits for the overlay's passes after it: about 125 ms a press.
    echo "key 40"
    echo "wait 40"
  done
  echo "cpu scroll-end"
  echo "passes scroll"
  # Then every tab once (Tab walks All, Unlocked, Locked, 100%, Settings and back to All), the list
  # left alone, and closed.
  for _ in 1 2 3 4 5; do
    echo "key 9"
    echo "wait 700"
  done
  echo "memory tabs"
  echo "wait 5000"
  echo "memory steady"
  echo "key 27"
  echo "wait 1500"
  echo "memory closed"
  echo "quit"
} > "$sgame/script.txt"
win_sdata=$(measure_win_path "$sdata")
echo "== running the stand-in game at 2880 x 1620, xbox look: the list scrolled for ${scroll_ms} ms, $presses presses"
rc=0
(cd "$sgame" && ACH_DIR="$win_sdata" timeout -k 10 $(( scroll_ms / 1000 + 120 )) "$root/scripts/wine-run" game.exe script.txt) \
  >"$out/scroll-wine.txt" 2>&1 </dev/null || rc=$?
[ $rc -eq 0 ] || echo "(the game ended with $rc)"
srecord="$sgame/game-record.txt"
grep -q '^cpu scroll-end ' "$srecord" 2>/dev/null || { echo "no CPU figures in $srecord"; cat "$srecord" 2>/dev/null; exit 1; }
awk '
  $1 == "cpu" && $3 == "at" { at[$2] = $4; next }
  $1 == "cpu" && $3 == "thread" { ms[$2, $4] = $6; if ($12 ~ /QuonAchievements/) runtime = $4 }
  END {
    if (runtime == "") { print "no thread owns the overlay windows"; exit 1 }
    printf "runtime thread %s: the xbox list at 2880 x 1620 scrolled ('"$presses"' presses), %.2f ms/s over %.1f s\n", runtime,
           (ms["scroll-end", runtime] - ms["scroll-start", runtime]) * 1000 / (at["scroll-end"] - at["scroll-start"]),
           (at["scroll-end"] - at["scroll-start"]) / 1000
  }' "$srecord"
# The passes' own time in the scroll (wall clock, from the pacing timer's hooks) and the part of it
# spent in the layered-window updates.
awk '$1 == "passes" && $2 == "scroll" && $3 == "count" { n = $4; mean = $8 }
  $1 == "passes" && $2 == "scroll" && $3 == "pushes" { pushes = $4; total = $6 }
  END {
    if (n == "") exit 0
    printf "passes in the scroll: %d, %.1f ms each on average (%.1f s); %d pushes, %.1f s in them (%.0f %%)\n",
           n, mean / 1000, n * mean / 1e6, pushes, total / 1e6, (n * mean > 0 ? 100 * total / (n * mean) : 0)
  }' "$srecord"
awk '$1 == "memory" { mb[$2] = $4 / 1048576 }
  END {
    printf "private bytes (MB): before the list %.1f, after every tab once %.1f, steady %.1f, closed %.1f (%+.1f)\n",
           mb["start"], mb["tabs"], mb["steady"], mb["closed"], mb["closed"] - mb["start"]
  }' "$srecord"
