#!/usr/bin/env bash
# Installs what is missing, builds the release DLL, lays out a stand-in game folder with
# mods\achievements\achievements.dll, and plays demo/script.txt, then every demo/plays/<name>/ (its
# own config.ini and script.txt, each with a fresh data folder), on an Xvfb of its own with a
# compositing manager. Prints the log and the data folder's files at the end.
#
# Pictures: every "shot <name>" line of a script becomes out/demo/<name>.png, cropped to the game
# window's client area (or, with "shot <name> toast <margin>", to the toast and that many pixels
# around it), and is copied to docs/<name>.png: the README's pictures are exactly what the scripts
# shoot. The scripts hold the overlay's clock ("clock hold", "clock step <ms>") so each picture shows
# the instant the script names, not whatever the machine's speed made of a wait; a picture is kept
# once two captures in a row agree.
#
# Every step that could wait on Wine or X has a time limit, so the demo ends on its own.
# ACH_DEMO_BUILD picks another build folder (default build/win64), ACH_DEMO_TIMEOUT the seconds
# each game start may run (default 240).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh

build="${ACH_DEMO_BUILD:-build/win64}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
game_timeout="${ACH_DEMO_TIMEOUT:-240}"
# The game's client area: 1080 lines high, the size the looks are designed at.
export STANDIN_SIZE=1920x1080

echo "== building ($build)"
cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" -j "${ACH_JOBS:-$(nproc)}" --target achievements standin_game standin_http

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

export ACH_WINEPREFIX="${ACH_WINEPREFIX:-$build/wineprefix}"
pids=()
cleanup() {
  # Wine's services live on in the prefix's wineserver, tied to the display they started on: end
  # them with the demo's Xvfb, or later runs in the same prefix (the tests) cannot create windows.
  WINEPREFIX="$ACH_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
}
trap cleanup EXIT

# The pictures must not depend on the caller's display (its size, whether anything composites), so
# the demo always plays on its own (wine-setup below restarts the prefix's services on it).
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
# Room for the 1920 x 1080 client area with the window's frame around it.
Xvfb ":$n" -screen 0 2048x1200x24 +extension Composite -nolisten tcp >"$out/xvfb.txt" 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start (see $out/xvfb.txt)"; exit 1; }
echo "== Xvfb on $DISPLAY"
# Without a compositing manager X shows layered windows unblended: the toast's soft shadow and
# fades would come out as hard dark edges in the pictures.
xcompmgr >"$out/xcompmgr.txt" 2>&1 &
pids+=($!)
sleep 0.5

echo "== Wine prefix $ACH_WINEPREFIX"
# A new prefix takes a while to make; a stuck one must not stop the demo.
timeout -k 10 600 bash scripts/wine-setup "$ACH_WINEPREFIX" || echo "(wine-setup did not finish cleanly)"

# One picture: the screen cut to the area the game named, taken again until two captures agree
# (the compositor has caught up), written without time stamps so an unchanged picture is the same
# file.
take_shot() {
  local name=$1 area=$2 x y w h crop=() tmp="$out/.shot.png" prev="" sum=""
  read -r x y w h <<<"$area" || true
  [ -n "${h:-}" ] && crop=(-crop "${w}x${h}+${x}+${y}" +repage)
  for _ in $(seq 10); do
    timeout 20 import -silent -window root "${crop[@]}" -strip "png:$tmp" 2>/dev/null || return 0
    sum=$(convert "$tmp" rgba:- | md5sum)
    [ "$sum" = "$prev" ] && break
    prev=$sum
    sleep 0.2
  done
  mv "$tmp" "$out/$name.png"
}

# The game asks for pictures through shot-area.txt and shot-request.txt; this loop takes them.
(
  while :; do
    if [ -f "$game/shot-request.txt" ]; then
      name=$(tr -d '\r\n' < "$game/shot-request.txt")
      area=$(tr -d '\r' < "$game/shot-area.txt" 2>/dev/null || true)
      # The game writes the next area once the request is gone: the area goes first.
      rm -f "$game/shot-area.txt"
      [ -n "$name" ] && take_shot "$name" "$area"
      rm -f "$game/shot-request.txt"
    fi
    sleep 0.05
  done
) &
pids+=($!)

# A folder as a Windows path, set inside Wine from the Linux side (non-empty, so it arrives).
win_path() {
  local w
  w=$(WINEPREFIX="$ACH_WINEPREFIX" WINEDEBUG=-all timeout 60 winepath -w "$1" 2>/dev/null | tr -d '\r' || true)
  [ -n "$w" ] || w="Z:$(printf '%s' "$1" | tr '/' '\\')"
  printf '%s' "$w"
}

# One game start: script (relative to the game folder), data folder, name of its Wine output file.
play() {
  local rc=0
  (cd "$game" && ACH_DIR="$(win_path "$2")" timeout -k 10 "$game_timeout" "$root/scripts/wine-run" game.exe "$1") \
    >"$out/$3" 2>&1 </dev/null || rc=$?
  [ $rc -eq 124 ] && echo "(the game did not finish in ${game_timeout} s and was stopped)"
  if grep -q "clock unavailable" "$game/game-record.txt" 2>/dev/null; then
    echo "(the overlay's clock could not be held: its pictures show whatever instant came)"
  fi
  # A line that waited for the overlay in vain ends the game early: the later pictures are missing.
  grep -h "^script failed:" "$game/game-record.txt" 2>/dev/null | sed 's/^/(the game ended early: /; s/$/)/' || true
  return 0
}

echo "== playing demo/script.txt (at most ${game_timeout} s)"
# Wine's output goes to a file: its helper processes outlive the game and would hold a pipe open.
play script.txt "$data" wine.txt
cp "$game/game-record.txt" "$out/game-record-main.txt" 2>/dev/null || true

# Further plays, one game start each with its own data folder: demo/plays/<name>/script.txt, with
# the play's config.ini and progress.txt when it has them (else the defaults and an empty record).
for dir in demo/plays/*/; do
  name=$(basename "$dir")
  pdata="$out/data-$name"
  mkdir -p "$pdata"
  printf '# id percent unlocked_unix\n' > "$pdata/progress.txt"
  for f in config.ini progress.txt; do
    if [ -f "$dir/$f" ]; then cp "$dir/$f" "$pdata/$f"; fi
  done
  echo "== playing demo/plays/$name"
  play "plays\\$name\\script.txt" "$pdata" "wine-$name.txt"
  cp "$game/game-record.txt" "$out/game-record-$name.txt" 2>/dev/null || true
  grep -h "unlocked\|theme" "$pdata/achievements.log" 2>/dev/null | sed "s/^/  /" || true
done
cp "$out/game-record-main.txt" "$game/game-record.txt" 2>/dev/null || true
cleanup

# The example pack as scripts/try-pack.sh shows it, for the README's pack section: on a display of
# its own, the demo's being gone with its Wine services.
echo "== the example pack (scripts/try-pack.sh)"
rm -f "$out/try-pack.txt"
for look in own:en xbox:de; do
  env -u DISPLAY bash scripts/try-pack.sh examples/pack --theme "${look%%:*}" --language "${look#*:}" \
    --out "$out/try-pack" >>"$out/try-pack.txt" 2>&1 || echo "(try-pack did not finish: see $out/try-pack.txt)"
done
try_pack_shots="try-pack-own-en-all-1 try-pack-own-en-toast try-pack-xbox-de-all-1"
for name in $try_pack_shots; do cp "$out/try-pack/${name#try-pack-}.png" "$out/$name.png" 2>/dev/null || true; done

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

# The scripts' pictures are the README's: docs/ gets each one the scripts asked for, and the
# example pack's.
echo "== pictures (out/demo/ and docs/)"
wanted=$( (cat demo/script.txt demo/plays/*/script.txt | tr -d '\r' | awk '$1 == "shot" { print $2 }'
  printf '%s\n' $try_pack_shots) | sort -u)
missing=0
mkdir -p docs
for name in $wanted; do
  if [ -f "$out/$name.png" ]; then
    cp "$out/$name.png" "docs/$name.png"
    echo "docs/$name.png  $(identify -format '%wx%h' "$out/$name.png")"
  else
    echo "docs/$name.png  NOT TAKEN (kept as it was)"
    missing=1
  fi
done
# The souvenir the overlay kept of the first unlock, shown in the README beside that toast.
souvenir=$(find "$data/screenshots" -name '* #1 *.png' 2>/dev/null | sort | head -1)
if [ -n "$souvenir" ]; then
  cp "$souvenir" "$out/souvenir-own-game.png"
  cp "$souvenir" docs/souvenir-own-game.png
  echo "docs/souvenir-own-game.png  $(identify -format '%wx%h' "$souvenir")  (from $(basename "$souvenir"))"
else
  echo "docs/souvenir-own-game.png  NOT TAKEN (kept as it was)"
  missing=1
fi
wanted="$wanted
souvenir-own-game"
for f in docs/*.png; do
  [ -e "$f" ] || continue
  echo "$wanted" | grep -qx "$(basename "$f" .png)" || echo "$f  no script shoots it any more"
done
if [ $missing -ne 0 ]; then
  echo "some pictures were not taken"
  exit 1
fi
