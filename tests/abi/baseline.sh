#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# The ABI baseline of a built library: abidw's record without locations,
# sequence numbers or build paths, cut down to what the exported symbols reach
# and put in a fixed order (abi_normalise.py), so that the file changes only
# when the ABI does, on any machine. "write" records it (scripts/abi-baseline);
# "check" records it again at <scratch> and fails unless it has the committed
# baseline's very bytes, as it must on an unchanged tree (abi_baseline_tests).
# Skipped (exit 77) without abidw.
# Usage: baseline.sh write <library> <source root> <baseline>
#        baseline.sh check <library> <source root> <baseline> <scratch>
set -euo pipefail
here=$(dirname "$0")
command=${1:-}
if ! { [[ $command == write && $# -eq 4 ]] || [[ $command == check && $# -eq 5 ]]; }; then
  echo "usage: baseline.sh write <library> <source root> <baseline>" >&2
  echo "       baseline.sh check <library> <source root> <baseline> <scratch>" >&2
  exit 2
fi
library=$2 root=$3 baseline=$4
if ! command -v abidw >/dev/null; then
  echo "abidw not installed (abigail-tools): skipped"
  exit 77
fi

record() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash "$library" |
    python3 "$here/abi_normalise.py" "$root" >"$1"
}

if [[ $command == write ]]; then
  record "$baseline"
  exit 0
fi
scratch=$5
record "$scratch"
if cmp -s "$baseline" "$scratch"; then
  echo "recorded again: the bytes of $baseline"
  exit 0
fi
diff -u "$baseline" "$scratch" | head -40 || true
echo "Recorded again, the baseline differs from $baseline (above): after a deliberate"
echo "change to the interface, run scripts/abi-baseline and commit what it writes; on an"
echo "unchanged tree, the record depends on the machine, which abi_normalise.py must undo."
exit 1
