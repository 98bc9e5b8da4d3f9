#!/usr/bin/env bash
# Makes the release a player downloads, from the sources of this tree:
#   dist/achievements-<version>-win64.zip   what the player copies into the game folder, as it lands
#   dist/SHA256SUMS                         the zip's checksum
#   dist/achievements.dll.debug             the DLL's debug information, kept here for crash reports
# The DLL is built by the preset `release` in build/release, apart from the test build, stripped,
# and linked to its debug file by .gnu_debuglink. The version is the one of project() in
# CMakeLists.txt. scripts/check-package checks the result.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
jobs=${ACH_JOBS:-$(nproc)}

version=$(sed -n 's/^project(achievements VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt's project() line" >&2; exit 1; }
top=$(sed -n 's/^## \([^ ]*\).*/\1/p' CHANGELOG.md | head -1)
[ "$top" = "$version" ] || { echo "package: CHANGELOG.md's first entry is '$top', the version is $version" >&2; exit 1; }

# The time of the last commit stands for "when": the linker writes it as the DLL's link time and every
# file of the zip carries it, so the same sources give the same zip, byte for byte.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH=$stamp

echo "== release build $version"
# From a clean build, so that nothing a former build left can reach the player.
cmake --fresh --preset release >/dev/null
cmake --build --preset release -j "$jobs" --clean-first
built=build/release/dll/achievements.dll

dist=$root/dist
stage=$root/build/release/package
rm -rf "$dist" "$stage"
mkdir -p "$dist" "$stage/mods/achievements"

# The debug sections go to their own file; the shipped DLL keeps none of them, nor the symbol table,
# and names the debug file (with its checksum) so that addr2line and gdb find it beside the DLL.
x86_64-w64-mingw32-objcopy --only-keep-debug "$built" "$dist/achievements.dll.debug"
x86_64-w64-mingw32-objcopy --strip-all --add-gnu-debuglink="$dist/achievements.dll.debug" \
  "$built" "$stage/mods/achievements/achievements.dll"

# The player's guide is the README's part for players as it stands, so the two never disagree: every
# section from "## Install" up to "## Build and run", without a "### ... from the source" part (that
# is for builders) or pictures (they stay with the README).
for s in "## Install" "## Build and run"; do
  grep -q "^$s" README.md || { echo "package: README.md has no \"$s\" section to take the guide by" >&2; exit 1; }
done
{
  printf 'achievements.dll %s: the player'"'"'s guide\n\n' "$version"
  printf 'An in-game achievements overlay for GTA VI on PC. This guide is the README of the project for players.\n\n'
  awk '
    /^## / { if (index($0, "## Install") == 1) on = 1; if (index($0, "## Build and run") == 1) on = 0; skip = 0 }
    on && /^### / { skip = ($0 ~ /from the source/) }
    on && !skip && !/^!\[/ { print }' README.md
} | cat -s >"$stage/README.txt"

cp LICENSE CHANGELOG.md "$stage/"
mkdir -p "$stage/examples"
cp -r examples/pack "$stage/examples/pack"

# Every file carries the time of the last commit and the names are sorted, so the zip does not
# depend on when or in which order it was made.
find "$stage" -exec touch -h -d "@$stamp" {} +
zip_name=achievements-$version-win64.zip
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D "$dist/$zip_name" -@)
(cd "$dist" && sha256sum "$zip_name" >SHA256SUMS)

echo "== $zip_name"
unzip -l "$dist/$zip_name"
ls -l "$dist"
