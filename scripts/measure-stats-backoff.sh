#!/usr/bin/env bash
# Measures what the statistics passes cost a large game while the list is open and browsed, inside
# the stand-in game under Wine: 4 GiB of memory that every pass must read (eligible regions, no
# tables), the list open for two minutes with a tab switch every second (each redraws the list, as
# a player paging through it does), then the tables laid out and the list browsed 35 s more.
# Prints, for each minute and for the stretch after the tables, the passes begun, the CPU time of
# the game process (every thread, the passes' own included) and of Wine's server (which carries
# the passes' reads of the game's memory), the memory read and the calls per pass, how long a pass
# lasted, and when the tables were found.
#
# The 4 GiB are committed but never written, so they take no memory of the machine until read;
# they are released before the game ends. ACH_MEASURE_BUILD picks the build folder (default
# build/win64), ACH_MEASURE_DLL another mod to measure in the same stand-in game (an older build's,
# for the figures before a change). Uses the display in DISPLAY, else its own Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/measure-common.sh"
measure_build

out="$root/out/stats-backoff"
game="$out/game"
data="$out/data"
rm -rf "$out"
measure_game_folder "$game" "$data"
printf '# id percent unlocked_unix\n' > "$data/progress.txt"
{
  echo "region 8"
  for k in 0xAE6E9C22 0x9CF7E52D 0x336165A1 0xFF8E60AB 0x394A10CC 0x03DB1CA3 0x9FD5C77F 0x986F9D9B \
           0x830D57D1 0xF2100F6E 0x7AEE1FA5 0x45D2D4C4 0x064B814A 0x09055145 0x3854E2D1 0x3C1FF692 \
           0xA224761E 0xE07DDDC2 0x66D7B9DD 0x69ED6ABB; do
    echo "key $k 40"
  done
  echo "key 0 61.5"
} > "$game/tables.txt"
{
  echo "wait 3000"
  echo "stats-filler 4096"
  echo "key 122 tap"
  echo "wait 300"
  echo "process-cpu open"
  echo "cpu open"
  for _ in $(seq 60); do echo "key 9 tap"; echo "wait 1000"; done
  echo "process-cpu minute"
  echo "cpu minute"
  for _ in $(seq 60); do echo "key 9 tap"; echo "wait 1000"; done
  echo "process-cpu minute2"
  echo "cpu minute2"
  echo "stats tables.txt"
  echo "process-cpu tables"
  echo "cpu tables"
  for _ in $(seq 35); do echo "key 9 tap"; echo "wait 1000"; done
  echo "process-cpu end"
  echo "cpu end"
  echo "key 27 tap"
  echo "stats-filler free"
  echo "quit"
} > "$game/script.txt"

measure_wine "$out" 1920x1080
ACH_DIR=$(measure_win_path "$data")
export ACH_DIR

# The prefix's wineserver: the one whose environment names this prefix.
server=""
for p in /proc/[0-9]*; do
  case "$(tr "\\0" " " 2>/dev/null <"$p/cmdline")" in *wineserver*) ;; *) continue ;; esac
  tr "\\0" "\\n" 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$ACH_WINEPREFIX" || continue
  server=${p#/proc/}
  break
done
[ -n "$server" ] || echo "(the prefix's wineserver was not found: its CPU shows as 0)"
server_ticks() { [ -n "$server" ] && awk '{ print $14 + $15 }' "/proc/$server/stat" 2>/dev/null || echo 0; }

echo "== running the stand-in game: 4 GiB without tables, the list browsed for 155 s"
record="$game/game-record.txt"
marks="$out/server-cpu.txt"
: > "$marks"
(cd "$game" && timeout -k 10 600 "$root/scripts/wine-run" game.exe script.txt) >"$out/wine.txt" 2>&1 </dev/null &
game_pid=$!
seen=""
while kill -0 "$game_pid" 2>/dev/null; do
  for label in open minute minute2 tables end; do
    case " $seen " in *" $label "*) continue ;; esac
    if grep -q "^process-cpu $label " "$record" 2>/dev/null; then
      echo "$label $(server_ticks)" >> "$marks"
      seen="$seen $label"
    fi
  done
  sleep 0.1
done
wait "$game_pid" || echo "(the game ended with $?)"
grep -q '^process-cpu end ' "$record" 2>/dev/null || { echo "no figures in $record"; cat "$record" 2>/dev/null; exit 1; }
grep '^stats-filler' "$record" | head -1
found=$(awk '/checklist from the game.s stats: [1-9]/ { print substr($1, 2, length($1) - 2); exit }' "$data/achievements.log")
awk -v found="$found" -v hz="$(getconf CLK_TCK)" '
  FILENAME ~ /server-cpu/ { server[$1] = $2 * 1000 / hz; next }
  $1 == "process-cpu" {
    at[$2] = $4; cpu[$2] = $6; passes[$2] = $8; unix[$2] = $10; background[$2] = $12
    read[$2] = $14; calls[$2] = $16; busy[$2] = $18
  }
  $1 == "cpu" && $3 == "thread" { ms[$2, $4] = $6; ids[$4] = 1 }
  # The passes own CPU: the process less every thread that lived at both marks (the runtime
  # thread drawing the list, the game, the others); what is left ran on threads that ended or
  # began between them, the stats threads.
  function stats_cpu(a, b,   id, t) {
    t = cpu[b] - cpu[a]
    for (id in ids) if (((a, id) in ms) && ((b, id) in ms)) t -= ms[b, id] - ms[a, id]
    return t
  }
  function show(a, b, what) {
    s = (at[b] - at[a]) / 1000
    n = passes[b] - passes[a]
    g = stats_cpu(a, b)
    w = server[b] - server[a]
    printf "%s, %.1f s: %d passes begun (%d in background mode); stats threads %.0f ms CPU (%.0f per minute), Wine server %.0f ms (%.0f per minute), together %.0f ms per minute%s\n", \
           what, s, n, background[b] - background[a], g, g * 60 / s, w, w * 60 / s, (g + w) * 60 / s, \
           (n > 0 ? sprintf("; per pass %.0f ms + %.0f ms", g / n, w / n) : "")
    if (n > 0 && b in read)
      printf "  read %.0f MiB in %d calls per pass; passes lasted %.1f s each (walk to last read)\n", \
             (read[b] - read[a]) / n, (calls[b] - calls[a]) / n, (busy[b] - busy[a]) / n / 1000
  }
  END {
    show("open", "minute", "list open, no tables, first minute")
    show("minute", "minute2", "list open, no tables, second minute")
    show("tables", "end", "after the tables")
    if (found != "") printf "tables found %d s after they were laid out\n", found - unix["tables"]
    else print "tables never found"
  }' "$marks" "$record"
echo "passes (from the game's start; each ends when the next begins, the last is not listed):"
awk '$1 == "pass" && $2 == "at" { printf "  at %.1f s: read %.0f MiB in %d calls, lasted %.1f s\n", $3 / 1000, $5, $7, $9 / 1000 }' "$record"
