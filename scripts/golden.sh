#!/usr/bin/env bash
# Regenerates the golden pictures of tests/golden/ after a deliberate change of look: builds the
# workbench's preview tool, renders its scenes at scales 1 and 2 and rewrites the pictures whose
# pixels changed (the others stay byte for byte). Look at every picture it names before committing.
#
#   bash scripts/golden.sh           rewrite what changed
#   bash scripts/golden.sh --check   only compare, as the tests do
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=update
[ "${1:-}" = "--check" ] && mode=check
cmake --preset native >/dev/null
cmake --build --preset native -j "${ACH_JOBS:-$(nproc)}" --target ach_preview
python3 tests/golden/golden.py "$mode" --preview build/native/tools/preview/preview --out build/native/golden
