#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# The built library against the committed ABI baseline: any ABI change that
# abidiff reports (symbols or types changed, added or removed) fails, the changes
# it calls harmless included: among those it files a virtual member whose
# parameter type changed in its vtable slot, which breaks every caller and every
# override compiled against the old one. Skipped (exit 77) without abidiff or
# without a baseline. Usage: check.sh <library> <baseline>
library=$1
baseline=$2
if ! command -v abidiff >/dev/null; then
  echo "abidiff not installed (abigail-tools): skipped"
  exit 77
fi
if [[ ! -f $baseline ]]; then
  echo "no baseline at $baseline (scripts/abi-baseline writes it): skipped"
  exit 77
fi
if abidiff --harmless "$baseline" "$library"; then
  echo "ABI unchanged against $baseline"
  exit 0
fi
echo "The ABI differs from the baseline. If the change is deliberate, run"
echo "scripts/abi-baseline and commit module/abi/zubcprt.abi with it."
exit 1
