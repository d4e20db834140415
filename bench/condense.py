# SPDX-License-Identifier: BSL-1.0
"""Google Benchmark's JSON of one run, or of its phases in the order they ran, to
the condensed results: per cell the median, fastest and slowest repetition and
the count of repetitions, and the machine, from the first; one cell a line in the
order the benchmarks are registered, so that a rerun's diff shows what changed."""

import json
import statistics
import sys

from results import DEFAULT_ARCH, cell_key, parse_name


def to_ns(value, unit):
    return value * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


def condense(raw_paths, out_path, finished):
    runs = []
    for path in raw_paths:
        with open(path, encoding="utf-8") as f:
            runs.append(json.load(f))
    c = runs[0].get("context", {})
    # Registration order, whatever order an interleaved run reported them in.
    entries = sorted(((i, b.get("family_index", 0), b.get("per_family_instance_index", 0),
                       n, b) for i, data in enumerate(runs)
                      for n, b in enumerate(data.get("benchmarks", []))),
                     key=lambda e: e[:4])
    times, errors = {}, []
    for *_, b in entries:
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors.append(f"{name}: {b.get('error_message', 'failed')}")
            continue
        key = cell_key(*parse_name(name))
        times.setdefault(key, []).append(to_ns(b["real_time"], b["time_unit"]))
    caches = ", ".join(f"L{x['level']} {x['type'].lower()} {x['size'] // 1024} KiB"
                       for x in c.get("caches", []))
    run = {
        "arch": c.get("zubcprt.arch", DEFAULT_ARCH),
        "commit": c.get("commit", "not recorded"),
        "started": c.get("date", "?"),
        "finished": finished or "not recorded",
        "cpu_model": c.get("cpu_model", "?"),
        "mhz": c.get("cpu_mhz") or str(c.get("mhz_per_cpu", "?")),
        "logical_cpus": c.get("num_cpus", "?"),
        "caches": caches,
        # scripts/bench passes its context as one comma-separated list.
        "pinned": c.get("pinned", "no").replace(";", ","),
        "pinned_count": int(c.get("pinned_count", "0") or 0),
        "pinned_busy": c.get("pinned_busy", "not measured").replace(";", ","),
        "load_avg": [round(x, 2) for x in c.get("load_avg", [])],
        "kernel": c.get("kernel", "?"),
        "compilers": sorted({v.split("; ")[-1].strip() for k, v in c.items()
                             if k.startswith("peer.") and "; " in v}),
        "build": c.get("zubcprt.build", "?"),
        "benchmark_library": c.get("library_build_type", "?"),
        "mode": c.get("mode", "?"),
        "settings": c.get("settings", "?").replace(";", ","),
        "implementations": {k: v.split("; ")[0] for k, v in sorted(c.items())
                            if k.startswith("peer.") or k.startswith("lock.")},
        "errors": errors,
    }
    lines = ["{", '  "run": ' + json.dumps(run, ensure_ascii=False, sort_keys=True) + ",",
             '  "cells": {']
    cells = [f"    {json.dumps(k)}: " + json.dumps({
        "median_ns": float(f"{statistics.median(v):.4g}"),
        "min_ns": float(f"{min(v):.4g}"), "max_ns": float(f"{max(v):.4g}"),
        "repetitions": len(v)}) for k, v in times.items()]
    lines += [",\n".join(cells), "  }", "}"]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    for e in errors:
        print(f"failed: {e}", file=sys.stderr)
    if errors or not times:
        print(f"{len(errors)} benchmarks failed, {len(times)} cells", file=sys.stderr)
        return 1
    return 0
