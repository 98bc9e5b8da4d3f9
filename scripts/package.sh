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

echo "== release build $version"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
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

# The player's guide is the README's sections for players, as they stand, so the two never disagree;
# a "### ... from the source" part of them is for builders and stays out.
guide_sections=("Install" "Keys and buttons" "Where its files go" "Reset, bring back, uninstall" "When nothing shows")
{
  printf 'achievements.dll %s: the player'"'"'s guide\n\n' "$version"
  printf 'An in-game achievements overlay for GTA VI on PC. This guide is part of the README of the project.\n'
  for s in "${guide_sections[@]}"; do
    text=$(awk -v want="## $s" '
      /^## / { on = (index($0, want) == 1); sub_out = 0 }
      on && /^### / { sub_out = ($0 ~ /from the source/) }
      on && !sub_out { print }' README.md)
    [ -n "$text" ] || { echo "package: README.md has no section \"## $s\" for the guide" >&2; exit 1; }
    printf '\n%s\n' "$text"
  done
} | cat -s >"$stage/README.txt"

cp LICENSE CHANGELOG.md "$stage/"
mkdir -p "$stage/examples"
cp -r examples/pack "$stage/examples/pack"

# The same sources make the same zip: every file carries the time of the last commit, names sorted.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +
zip_name=achievements-$version-win64.zip
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D "$dist/$zip_name" -@)
(cd "$dist" && sha256sum "$zip_name" >SHA256SUMS)

echo "== $zip_name"
unzip -l "$dist/$zip_name"
ls -l "$dist"
