#!/usr/bin/env bash
# Runs the fault tests under Wine with what they need from Linux, where the machine allows it:
#   ACH_FAULT_FULL   a 256 KiB tmpfs, a disk the tests fill up;
#   ACH_FAULT_RO     a folder mounted onto itself, whose mount the tests make read-only and
#                    writable again by writing "readonly" or "writable" to a file in
#                    ACH_FAULT_REQUESTS (the request is done once the file is gone; a
#                    "<file>.refused" beside it then says the mount could not be changed);
#                    "readonly-bind <folder>" mounts that folder onto itself read-only (a folder
#                    inside a data folder that stays writable) and "writable-bind <folder>" takes
#                    that mount away again; what is left is undone when the tests end.
# Where mounting is refused the variables stay unset and those tests skip. The mounts are removed
# when the tests end, and any left by an earlier run that was cut short go first.
# Usage: fault_env.sh <test_faults.exe> [test arguments]
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$1
shift
base="$(cd "$(dirname "$exe")" && pwd)/fault-mounts"

unmount_all() {
  if [ -f "$base/binds" ]; then
    while IFS= read -r m; do mountpoint -q "$m" 2>/dev/null && umount -l "$m" 2>/dev/null; done <"$base/binds"
  fi
  for m in "$base/ro" "$base/full"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m" 2>/dev/null
  done
  return 0
}
unmount_all
rm -rf "$base"
mkdir -p "$base/full" "$base/ro" "$base/requests"

if mount -t tmpfs -o size=256k,mode=0777 tmpfs "$base/full" 2>/dev/null; then
  export ACH_FAULT_FULL="$base/full"
fi
if mount --bind "$base/ro" "$base/ro" 2>/dev/null; then
  export ACH_FAULT_RO="$base/ro"
fi
export ACH_FAULT_REQUESTS="$base/requests"

(
  while :; do
    for f in "$base/requests"/*.txt; do
      [ -f "$f" ] || continue
      request=$(tr -d '\r\n' <"$f")
      if [ "${request%% *}" = writable-bind ]; then
        folder=${request#writable-bind }
        mountpoint -q "$folder" 2>/dev/null && umount -l "$folder" 2>/dev/null
        [ -w "$folder" ] || echo refused >"$f.refused"
        rm -f "$f"
        continue
      fi
      if [ "${request%% *}" = readonly-bind ]; then
        folder=${request#readonly-bind }
        if [ -d "$folder" ] && mount --bind "$folder" "$folder" 2>/dev/null; then
          echo "$folder" >>"$base/binds"
          mount -o remount,bind,ro "$folder" 2>/dev/null
        fi
        [ -d "$folder" ] && [ ! -w "$folder" ] || echo refused >"$f.refused"
        rm -f "$f"
        continue
      fi
      case "$request" in
        readonly) opt=ro ;;
        writable) opt=rw ;;
        *) opt="" ;;
      esac
      if [ -n "$opt" ]; then
        # A file still open for writing on the mount (a game that is just ending) makes a read-only
        # remount fail for a moment: tried again for up to 5 s, and judged by what the folder is.
        for _ in $(seq 100); do
          mount -o remount,bind,$opt "$base/ro" 2>/dev/null
          if [ -w "$base/ro" ]; then [ $opt = rw ] && break; else [ $opt = ro ] && break; fi
          sleep 0.05
        done
        if [ -w "$base/ro" ]; then [ $opt = rw ]; else [ $opt = ro ]; fi || echo refused >"$f.refused"
      fi
      rm -f "$f"
    done
    sleep 0.05
  done
) &
watcher=$!

# A display of their own: the fault games open windows and toasts that tests on the shared display,
# which compare what the screen shows, must not see.
xvfb=""
if command -v Xvfb >/dev/null; then
  n=140
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] && export DISPLAY=":$n"
fi
trap 'kill $watcher 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; unmount_all' EXIT
trap 'exit 143' TERM INT HUP  # a time-out ends the tests too, and the mounts go with them

# At low priority: the fault games start and stop in quick succession beside tests that time what
# the screen shows.
rc=0
nice -n 15 "$root/scripts/wine-run" "$exe" "$@" || rc=$?
exit $rc
