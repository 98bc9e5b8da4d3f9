# Sourced by the scripts/measure-*.sh after they set $root: builds the stand-in game and the mod, lays
# out a game folder, makes a display and the Wine prefix ready (ended again on exit), and gives a
# folder's Windows path.

# Sets $build (ACH_MEASURE_BUILD, default build/win64) and builds the mod and the stand-in game there.
measure_build() {
  build="${ACH_MEASURE_BUILD:-build/win64}"
  case "$build" in /*) ;; *) build="$root/$build" ;; esac
  echo "== building ($build)"
  cmake --preset win64 -B "$build" >/dev/null
  cmake --build "$build" -j "${ACH_JOBS:-$(nproc)}" --target achievements standin_game standin_http >/dev/null
}

# measure_game_folder GAME DATA: the stand-in game with the mod in place, and a data folder. The mod
# is the build's, or the DLL that ACH_MEASURE_DLL names (an older build's, for a figure before a
# change, beside the same stand-in game).
measure_game_folder() {
  mkdir -p "$1/mods/achievements" "$2"
  cp "$build/tools/standin/game.exe" "$build/tools/standin/libHttpClient.GDK.dll" "$1/"
  cp "${ACH_MEASURE_DLL:-$build/dll/achievements.dll}" "$1/mods/achievements/achievements.dll"
  [ -z "${ACH_MEASURE_DLL:-}" ] || echo "== the mod measured: $ACH_MEASURE_DLL"
}

measure_pids=()
measure_own_display=""
measure_cleanup() {
  # Wine's desktop process is tied to the display it started on: the prefix's wineserver ends with
  # our own Xvfb, or later runs in the prefix cannot open windows.
  if [ -n "$measure_own_display" ]; then
    WINEPREFIX="$ACH_WINEPREFIX" timeout 20 wineserver -k 2>/dev/null || true
  fi
  for p in "${measure_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap measure_cleanup EXIT

# measure_wine OUT SCREEN [own]: the display in DISPLAY (unless "own"), else an Xvfb of our own with
# the screen SCREEN (WxH, its log in OUT/xvfb.txt); then the prefix (ACH_WINEPREFIX, default the
# build's own).
measure_wine() {
  if [ -z "${DISPLAY:-}" ] || [ "${3:-}" = own ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "$2x24" -nolisten tcp >"$1/xvfb.txt" 2>&1 &
    measure_pids+=($!)
    export DISPLAY=":$n"
    measure_own_display=":$n"
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start (see $1/xvfb.txt)"; exit 1; }
    echo "== Xvfb on $DISPLAY"
  fi
  export ACH_WINEPREFIX="${ACH_WINEPREFIX:-$build/wineprefix}"
  timeout -k 10 600 bash "$root/scripts/wine-setup" "$ACH_WINEPREFIX" || echo "(wine-setup did not finish cleanly)"
}

# measure_win_path FOLDER: the folder as the Windows programs of the prefix name it.
measure_win_path() {
  local p
  p=$(WINEPREFIX="$ACH_WINEPREFIX" WINEDEBUG=-all timeout 60 winepath -w "$1" 2>/dev/null | tr -d '\r' || true)
  [ -n "$p" ] || p="Z:$(printf '%s' "$1" | tr '/' '\\')"
  printf '%s\n' "$p"
}
