#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Condenses runs of zubcprt_bench and draws what is read from them.

A ratio is this library's median time divided by the peer's median time for the
same workload and size: below 1 this library is faster. Its range runs from the
fastest repetition of one against the slowest of the other to the reverse, so two
ratios whose ranges do not meet differ by more than the repetitions' noise.
Standard library only, so it runs on a bare python3.

  report.py condense RAW.json [RAW.json...] OUT.json [--finished TIME]
      Google Benchmark's JSON, of one run or of its phases in the order they ran,
      to the condensed results (per cell: median, fastest and slowest repetition,
      repetitions; and the machine, from the first), one cell a line in the order
      the benchmarks are registered, so that a rerun's diff shows what changed.
      Exits non-zero on failed benchmarks.
  report.py render RESULTS.json [--md OUT.md] [--svg OUT.svg] [--png OUT.png]
      The tables (printed, and as Markdown) and the chart.
  report.py readme PAGE.md X86-64.json I386.json
      Rewrites the generated figures of a page (docs/development.md) from the
      committed results.
  report.py quoted
      The filter (a regular expression) that selects the cells the docs quote.
  report.py check COMMITTED.json TODAY.json [--md OUT.md]
      The quoted cells, committed against today's, and the goals; exits 1 when a
      cell disagrees or a goal is missed.
"""

import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import textwrap

SIZES = [8, 64, 1024, 4096, 16384, 65536, 262144, 1048576]
TABLE_SIZES = [8, 64, 1024, 65536, 1048576]

# (numerator, denominator, column heading)
STRING_RATIOS = [
    ("zub", "host", "÷ host std::string"),
    ("zub", "old_abi", "÷ old-ABI std::string"),
    ("zub", "libcxx", "÷ libc++ std::string"),
    ("zub", "mem", "÷ mem floor"),
    ("zub_wide", "zub", "wide ÷ narrow"),
    ("zub_wide", "host_u16", "wide ÷ std::u16string"),
]
LOCK_RATIOS = [
    ("zub", "pthread_recursive", "÷ recursive pthread mutex"),
    ("zub", "std_recursive_mutex", "÷ std::recursive_mutex"),
]
PEER_NAMES = {"host": "host std::string", "old_abi": "old-ABI std::string",
              "libcxx": "libc++ std::string", "zub": "zub::string, same bytes",
              "mem": "memcpy / memchr / memcmp", "host_u16": "std::u16string",
              "pthread_recursive": "recursive pthread mutex",
              "std_recursive_mutex": "std::recursive_mutex"}
CALIBRATION = [("locked_add", "locked add"), ("compare_exchange", "compare-and-exchange"),
               ("plain_increment", "plain increment")]

# The bars a ratio must stay at or below: (workload prefix, denominator) -> bar.
GOALS = {("lock", "pthread_recursive"): 1.0, ("lock", "std_recursive_mutex"): 1.0,
         ("copy", "old_abi"): 1.1}

NOISY = 0.20  # a repetition this far from its median marks the ratio
DEFAULT_ARCH = "x86-64"


def goal_of(workload, den):
    for (prefix, d), bar in GOALS.items():
        if d == den and workload.split(".")[0] == prefix:
            return bar
    return None


def size_label(size):
    if size >= 1048576 and size % 1048576 == 0:
        return f"{size // 1048576} MiB"
    if size >= 1024 and size % 1024 == 0:
        return f"{size // 1024} KiB"
    return f"{size} B"


def parse_name(run_name):
    """workload/impl/size, workload/impl/real_time/threads:N, or workload/impl."""
    parts = run_name.split("/")
    workload, impl = parts[0], parts[1]
    size = None
    for part in parts[2:]:
        if part.isdigit():
            size = int(part)
        elif part.startswith("threads:"):
            size = int(part[len("threads:"):])
    return workload, impl, size


def cell_key(workload, impl, size):
    return f"{workload}/{impl}" + ("" if size is None else f"/{size}")


def bench_pattern(workload, impl, size):
    """A regular expression for the benchmark's own name, as --benchmark_filter
    sees it: the lock's cells say their own count of repetitions."""
    if workload.startswith("lock"):
        return (re.escape(f"{workload}/{impl}/") + "(repeats:[0-9]+/)?" +
                re.escape(f"real_time/threads:{size}"))
    return re.escape(cell_key(workload, impl, size))


def to_ns(value, unit):
    return value * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


# ---- condensed results -------------------------------------------------------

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


class Results:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.path = path
        self.info = data["run"]
        self.arch = self.info.get("arch", DEFAULT_ARCH)
        self.cells = {}
        self.order = []  # workloads in the order they ran
        for key, cell in data["cells"].items():
            workload, impl, size = parse_name(key)
            if workload not in self.order:
                self.order.append(workload)
            self.cells[(workload, impl, size)] = cell

    def median(self, workload, impl, size):
        cell = self.cells.get((workload, impl, size))
        return cell["median_ns"] if cell else None

    def has(self, impl):
        return any(i == impl for (_, i, _) in self.cells)

    def workloads(self, lock):
        return [w for w in self.order
                if w != "calibrate" and w.startswith("lock") == lock]

    def sizes(self, workload):
        return sorted({s for (w, _, s) in self.cells if w == workload and s is not None})

    def ratio(self, workload, size, num, den):
        """(median ratio, lowest, highest, noisy), or None."""
        a, b = self.cells.get((workload, num, size)), self.cells.get((workload, den, size))
        if a is None or b is None:
            return None
        noisy = any(max(c["max_ns"] - c["median_ns"], c["median_ns"] - c["min_ns"]) >
                    NOISY * c["median_ns"] for c in (a, b))
        return (a["median_ns"] / b["median_ns"], a["min_ns"] / b["max_ns"],
                a["max_ns"] / b["min_ns"], noisy)

    def calibration(self):
        parts = [f"{label} {fmt_ns(self.median('calibrate', impl, None))}"
                 for impl, label in CALIBRATION if self.median("calibrate", impl, None)]
        return ", ".join(parts) if parts else "not measured"

    def cpus_for_threads(self):
        n = self.info.get("pinned_count") or 0
        return (f"{n} CPUs ({self.info['pinned']})" if n else
                f"{self.info.get('logical_cpus', '?')} CPUs (not pinned)")

    def pinning(self):
        return (f"pinned to CPUs {self.info['pinned']}" if self.info.get("pinned_count")
                or self.info.get("pinned", "no")[0].isdigit() else "not pinned")

    def commit(self):
        return self.info.get("commit", "not recorded")


def fmt_ratio(r, mark_noise=True):
    if r is None:
        return ""
    value = r[0]
    text = f"{value:.3g}" if value >= 0.001 else f"{value:.1e}"
    return text + ("*" if mark_noise and r[3] else "")


def fmt_range(r):
    return "" if r is None else f"{fmt_ratio(r, False)} ({r[1]:.3g}–{r[2]:.3g})"


def fmt_ns(ns):
    if ns is None:
        return ""
    if ns >= 1e6:
        return f"{ns / 1e6:.3g} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.3g} µs"
    return f"{ns:.3g} ns"


def geomean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


# ---- tables ------------------------------------------------------------------

def string_table(res):
    present = [r for r in STRING_RATIOS if res.has(r[1])]
    rows = [["workload", "size", "zub time"] + [r[2] for r in present]]
    columns = {r: [] for r in present}
    for workload in res.workloads(False):
        for size in res.sizes(workload):
            if size not in TABLE_SIZES:
                continue
            row = [workload, size_label(size), fmt_ns(res.median(workload, "zub", size))]
            for r in present:
                value = res.ratio(workload, size, r[0], r[1])
                columns[r].append(value[0] if value else None)
                row.append(fmt_ratio(value))
            rows.append(row)
    rows.append(["geometric mean", "", ""] +
                [fmt_ratio((geomean(columns[r]), 0, 0, False)) if geomean(columns[r])
                 else "" for r in present])
    return rows


def lock_table(res):
    rows = [["workload", "threads", "zub time", "pthread time", "std time"] +
            [r[2] + " (range)" for r in LOCK_RATIOS]]
    for workload in res.workloads(True):
        for threads in res.sizes(workload):
            row = [workload, str(threads)] + [
                fmt_ns(res.median(workload, impl, threads))
                for impl in ("zub", "pthread_recursive", "std_recursive_mutex")]
            row += [fmt_range(res.ratio(workload, threads, a, b)) for a, b, _ in LOCK_RATIOS]
            rows.append(row)
    return rows


def growth_table(res):
    """Time per appended unit against the final length, without reserve."""
    impls = [i for i in ["zub", "zub_wide", "host", "old_abi", "libcxx"]
             if any(w == "append_unit" and j == i for (w, j, _) in res.cells)]
    rows = [["final length"] + [f"{i} ns/append" for i in impls] +
            ["zub, reserved first", "zub ÷ host", "reserved zub ÷ host"]]
    for size in res.sizes("append_unit"):
        row = [size_label(size)]
        for impl in impls:
            t = res.median("append_unit", impl, size)
            units = size // (2 if impl == "zub_wide" else 1)
            row.append(f"{t / units:.3g}" if t is not None else "")
        t = res.median("append_unit_reserved", "zub", size)
        row.append(f"{t / size:.3g}" if t is not None else "")
        row.append(fmt_ratio(res.ratio("append_unit", size, "zub", "host")))
        row.append(fmt_ratio(res.ratio("append_unit_reserved", size, "zub", "host")))
        rows.append(row)
    return rows


def markdown(rows):
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line(rows[0]), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += [line(r) for r in rows[1:]]
    return "\n".join(out)


def machine_line(res):
    """One line a reader can hold beside another run's."""
    i = res.info
    return (f"{i.get('cpu_model', '?')} at {i.get('mhz', '?')} MHz ({i.get('caches', '?')}), "
            f"{res.pinning()}; commit {res.commit()}, "
            f"{i.get('started', '?')}; load average {load(res)}; "
            f"calibration: {res.calibration()}")


def load(res):
    return ", ".join(f"{x:.2f}" for x in res.info.get("load_avg", [])) or "?"


def machine(res):
    i = res.info
    lines = [
        f"- commit: {res.commit()}",
        f"- started: {i.get('started', '?')}; finished: {i.get('finished', '?')}",
        f"- architecture: {res.arch}",
        f"- processor: {i.get('cpu_model', '?')}, {i.get('logical_cpus', '?')} logical CPUs "
        f"at {i.get('mhz', '?')} MHz; caches: {i.get('caches', '?')}",
        f"- pinned to CPUs: {i.get('pinned', 'no')} (busy before the run: "
        f"{i.get('pinned_busy', 'not measured')}); load average at start: {load(res)}",
        f"- calibration, one dependent operation on a word in memory: {res.calibration()}",
        f"- kernel: {i.get('kernel', '?')}",
        f"- compilers: {'; '.join(i.get('compilers', []))}",
        f"- this library and the driver: {i.get('build', '?')}",
        f"- Google Benchmark library: built as {i.get('benchmark_library', '?')} "
        f"(Debian's package; it only runs the loop)",
        f"- run: {i.get('mode', '?')} mode, {i.get('settings', '?')}",
    ]
    return "\n".join(lines)


def implementations(res):
    rows = [["name", "what"]]
    for key, what in res.info.get("implementations", {}).items():
        rows.append([key.split(".", 1)[1], what])
    return markdown(rows)


def arch_notes(res):
    """What a reader of another architecture's run must know: empty for x86-64."""
    if res.arch == DEFAULT_ARCH:
        return ""
    text = f"This is the {res.arch} build (-m32), run on the processor described below."
    if not res.has("libcxx"):
        text += (" It has no libc++ column: Debian's i386 libc++ packages install their "
                 "libraries at the same paths as the amd64 ones, so the two cannot be "
                 "installed side by side.")
    return "\n" + textwrap.fill(text, 80) + "\n"


def write_markdown(res, path):
    text = f"""# zubcprt beside what a user would use instead, {res.arch}

Each ratio is this library's median time divided by the peer's, for the same
workload and size: **below 1, zub is faster** (0.5: twice as fast; 2: twice as
slow). Sizes are bytes of text; the wide string holds half as many units, so
"wide ÷ narrow" compares `zub::wstring` with `zub::string` over the same bytes.
"mem floor" is `memcpy`, `memchr` or `memcmp` over the same bytes. A `*` marks a
ratio one of whose repetitions lay more than {NOISY:.0%} from its median; a range
in brackets runs from the fastest repetition of one against the slowest of the
other to the reverse.
{arch_notes(res)}
Workloads named `.before_thread` ran before the process had ever had a second
thread (libstdc++'s reference counts, glibc's malloc and its mutexes then skip
their atomic operations); `.after_thread` ones ran after a thread had been
started and joined. All other workloads ran in the first phase.

## Machine

{machine(res)}

## Lock (an empty critical section; threads all contend for the one lock)

Time per lock and unlock, wall clock, over all threads at once; the threads ran
on {res.cpus_for_threads()}. The bar is 1.0 against both peers.

{markdown(lock_table(res))}

## Growth: single-unit appends without reserve

Capacities grow linearly (the length with its five low bits set), so each append
past a multiple of 32 units copies the whole text: the time per append grows with
the final length where the geometric growth of the peers keeps it flat. The
remedy is `reserve` with the final length.

{markdown(growth_table(res))}

## Strings

{markdown(string_table(res))}

## Implementations

{implementations(res)}
"""
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---- chart -------------------------------------------------------------------

SIZE_COLOURS = ["#9ecae1", "#6baed6", "#2171b5", "#08519c", "#08306b"]
PEER_COLOURS = ["#e6550d", "#31a354"]
Y_LOW, Y_HIGH = 1 / 3, 3.0  # ratios beyond are drawn to the edge, their value written


def clip(value):
    return min(max(value, Y_LOW * 1.02), Y_HIGH / 1.02)


def bar_panel(groups, values_of, colours, tmp, stem):
    """Writes one panel's bars, from 1 to the ratio, their error bars and the
    labels of bars off the scale: per group a cluster, per colour a bar. Returns
    the x tics, the indices of the colours used, the clusters and the goals
    (x from, x to, bar)."""
    bars, errors, labels, tics, used, goals = [], [], ([], []), [], set(), []
    x = 0
    width = 0.8 / len(colours)
    for group, label in groups:
        values = values_of(group)
        if not any(v is not None for v, _ in values):
            continue
        for i, (r, goal) in enumerate(values):
            if r is None:
                continue
            centre = x - 0.4 + width * (i + 0.5)
            value = clip(r[0])
            lo, hi = sorted((1.0, value))
            bars.append(f"{centre} {value} {centre - width / 2} {centre + width / 2} "
                        f"{lo} {hi} {int(colours[i][1:], 16)}")
            if Y_LOW < r[0] < Y_HIGH:
                errors.append(f"{centre} {r[0]} {clip(r[1])} {clip(r[2])}")
            else:
                labels[r[0] > 1].append(f'{centre} {value} "{r[0]:.3g}"')
            if goal is not None:
                goals.append((centre - width / 2, centre + width / 2, goal))
            used.add(i)
        tics.append(f'"{label}" {x}')
        x += 1
    paths = []
    for name, rows in (("bars", bars), ("errors", errors), ("low", labels[0]),
                       ("high", labels[1])):
        path = None
        if rows:  # gnuplot fails on a file without points
            path = os.path.join(tmp, f"{stem}-{name}.dat")
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(rows) + "\n")
        paths.append(path)
    return paths, tics, sorted(used), x, goals


def draw_chart(res, path, terminal):
    with tempfile.TemporaryDirectory(prefix="zubcprt-chart-") as tmp:
        draw_chart_in(res, path, terminal, tmp)


def draw_chart_in(res, out_path, terminal, tmp):
    panels = []
    string_workloads = [(w, w) for w in res.workloads(False)]
    # The chart keeps to the peers a reader compares with; the table has them all.
    for num, den, _ in STRING_RATIOS:
        if den in ("mem", "host_u16") or not res.has(den):
            continue

        def group(workload, num=num, den=den):
            return [(res.ratio(workload, s, num, den), goal_of(workload, den))
                    for s in TABLE_SIZES]
        lead = "zub::wstring" if num == "zub_wide" else "zub::string"
        made = bar_panel(string_workloads, group, SIZE_COLOURS, tmp, f"{num}-{den}")
        if made[3]:
            panels.append((f"{lead} ÷ {PEER_NAMES[den]}", made,
                           [(size_label(TABLE_SIZES[i]), SIZE_COLOURS[i]) for i in made[2]]))
    lock_groups = []
    for workload in res.workloads(True):
        for threads in res.sizes(workload):
            when = "before a thread" if "before" in workload else "after a thread"
            zub = fmt_ns(res.median(workload, "zub", threads))
            lock_groups.append(((workload, threads),
                                f"{when}, {threads} thr\\nzub {zub}"))
    if lock_groups:
        def group(key):
            w, s = key
            return [(res.ratio(w, s, a, b), goal_of(w, b)) for a, b, _ in LOCK_RATIOS]
        made = bar_panel(lock_groups, group, PEER_COLOURS, tmp, "lock")
        panels.insert(0, (f"zub::_Lockit ÷ peer lock: an empty critical section, threads on "
                       f"{res.cpus_for_threads()}", made,
                       [(PEER_NAMES[LOCK_RATIOS[i][1]], PEER_COLOURS[i]) for i in made[2]]))
    growth = []
    for impl, workload, colour in [("zub", "append_unit", "#08519c"),
                                   ("zub_wide", "append_unit", "#6baed6"),
                                   ("host", "append_unit", "#e6550d"),
                                   ("old_abi", "append_unit", "#756bb1"),
                                   ("libcxx", "append_unit", "#31a354"),
                                   ("zub", "append_unit_reserved", "#08306b")]:
        points = []
        for size in res.sizes(workload):
            cell = res.cells.get((workload, impl, size))
            if cell is not None:
                units = size // (2 if impl == "zub_wide" else 1)
                points.append(f"{units} {cell['median_ns'] / units} "
                              f"{cell['min_ns'] / units} {cell['max_ns'] / units}")
        if points:
            data = os.path.join(tmp, f"growth-{impl}-{workload}.dat")
            with open(data, "w", encoding="utf-8") as f:
                f.write("\n".join(points) + "\n")
            label = {"libcxx": "libc++", "old_abi": "old-ABI"}.get(impl, impl)
            label += ", reserved first" if workload.endswith("reserved") else ""
            growth.append((data, label, colour, workload.endswith("reserved")))

    height = 440
    count = len(panels) + (1 if growth else 0)
    top = 130
    total = height * count + top
    i = res.info
    title = (f"zubcprt {res.arch}, commit {res.commit()}, {i.get('started', '?')[:16]}: "
             "time ratio, zub ÷ peer (below 1: zub is faster)\\n"
             f"{i.get('cpu_model', '?')} {i.get('mhz', '?')} MHz ({i.get('caches', '?')}), "
             f"{res.pinning()}, load {load(res)}\\n"
             f"calibration: {res.calibration()}\\n"
             f"error bars: fastest to slowest repetition ({i.get('settings', '?').split(',')[0]})")
    ytics = "(" + ", ".join(f"'{t:g}' {t}" for t in
                            [0.333, 0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 2, 3]) + ")"
    gp = [f"set terminal {terminal} size 1600,{total} noenhanced font 'sans,11' "
          "background '#ffffff'",
          f"set output '{out_path}'",
          f"set multiplot title \"{title}\" font 'sans,13'",
          "set style fill solid 0.9 noborder",
          "set grid ytics lc rgb '#dddddd'",
          "set key at graph 1, graph 1.01 right bottom horizontal samplen 2",
          "set style textbox opaque fc rgb '#ffffff' noborder margins 0.5,0.5",
          "set lmargin at screen 0.05", "set rmargin at screen 0.98"]
    for n, (title, made, legend) in enumerate(panels):
        (bars, errors, low, high), tics, _, clusters, goals = made
        bottom = 1 - (top + height * (n + 1)) / total
        gp += [f"set tmargin at screen {1 - (top + height * n + 45) / total}",
               f"set bmargin at screen {bottom + 95 / total}",
               "unset title", "unset label",
               f"set label 1 '{title}' at graph 0, graph 1.07 left noenhanced font 'sans,12'",
               "set logscale y", f"set yrange [{Y_LOW}:{Y_HIGH}]", f"set ytics {ytics}",
               f"set xrange [-0.6:{clusters - 0.4}]",
               f"set xtics ({', '.join(tics)}) rotate by 30 right nomirror font 'sans,10'",
               "unset arrow"]
        for x0, x1, bar in goals:
            gp.append(f"set arrow from {x0},{bar} to {x1},{bar} nohead lc rgb '#d62728' "
                      "lw 2 dt 2 front")
        plots = ["1 with lines lc rgb '#000000' lw 1.5 notitle"]
        plots += [f"NaN with boxes lc rgb '{c}' title '{lab}'" for lab, c in legend]
        if goals:
            bars_at = sorted({g[2] for g in goals})
            plots.append("NaN with lines lc rgb '#d62728' lw 2 dt 2 title 'goal: at most "
                         + " / ".join(f"{b:g}" for b in bars_at) + "'")
        plots.append(f"'{bars}' using 1:2:3:4:5:6:7 notitle with boxxyerror lc rgb variable")
        if errors:
            plots.append(f"'{errors}' using 1:2:3:4 notitle with yerrorbars "
                         "lc rgb '#333333' pt 0 lw 1")
        # Ratios off the scale: their value, along the bar from its clipped end.
        for path, side in ((low, "left"), (high, "right")):
            if path:
                plots.append(f"'{path}' using 1:2:3 notitle with labels boxed rotate by 90 "
                             f"{side} font 'sans,8' tc rgb '#000000'")
        gp.append("plot " + ", \\\n  ".join(plots))
    if growth:
        n = len(panels)
        gp += [f"set tmargin at screen {1 - (top + height * n + 45) / total}",
               f"set bmargin at screen {70 / total}", "unset label",
               "set label 1 'single-unit appends from empty: time per append against the "
               "final length (log-log; absolute times)' at graph 0, graph 1.07 left noenhanced "
               "font 'sans,12'",
               "set key at graph 0.02, graph 0.98 left top vertical box opaque",
               "unset arrow", "set logscale xy", "set xrange [*:*]", "set yrange [*:*]",
               "set ytics auto", "set xtics auto nomirror rotate by 0 font 'sans,11'",
               "set format x '%.0s%c'", "set format y '%g'", "set autoscale xfix",
               "set xlabel 'final length, units'", "set ylabel 'ns per append'"]
        plots = []
        for d, label, c, dashed in growth:
            plots.append(f"'{d}' using 1:2 with linespoints lw 2 pt 7 ps 0.6 lc rgb '{c}' "
                         f"{'dt 2 ' if dashed else ''}title '{label}'")
            plots.append(f"'{d}' using 1:2:3:4 with yerrorbars lc rgb '{c}' pt 0 notitle")
        gp.append("plot " + ", \\\n  ".join(plots))
    gp.append("unset multiplot")
    script = os.path.join(tmp, "chart.gp")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(gp) + "\n")
    subprocess.run(["gnuplot", script], check=True)


# ---- the quoted figures and their check ---------------------------------------

# Each row: label, numerator, denominator, cells ((workload, size), ...), and how
# the cells are shown: "each" (a / b / c, in order) or "span" (lowest–highest).
ALL_SIZES = tuple(TABLE_SIZES)
LOCK_CELLS = (("lock.before_thread", 1), ("lock.after_thread", 1),
              ("lock.after_thread", 2), ("lock.after_thread", 4))
QUOTED_ROWS = [
    ("`_Lockit` ÷ recursive pthread mutex: before a thread / after, 1, 2, 4 threads",
     "zub", "pthread_recursive", LOCK_CELLS, "each"),
    ("`_Lockit` ÷ `std::recursive_mutex`: before a thread / after, 1, 2, 4 threads",
     "zub", "std_recursive_mutex", LOCK_CELLS, "each"),
    ("single-unit appends **without `reserve`** ÷ host `std::string`, 64 KiB / 256 KiB / 1 MiB",
     "zub", "host", tuple(("append_unit", s) for s in (65536, 262144, 1048576)), "each"),
    ("the same appends after `reserve` of the final length ÷ host `std::string`",
     "zub", "host", tuple(("append_unit_reserved", s) for s in (65536, 262144, 1048576)),
     "each"),
    ("the same appends after `reserve` ÷ the old-ABI string, 8 B–1 MiB",
     "zub", "old_abi", tuple(("append_unit_reserved", s) for s in ALL_SIZES), "span"),
    ("copy and destroy ÷ the old-ABI string, single-threaded, 8 B–1 MiB",
     "zub", "old_abi", tuple(("copy.before_thread", s) for s in ALL_SIZES), "span"),
    ("copy and destroy ÷ the old-ABI string, after a thread, 8 B–1 MiB",
     "zub", "old_abi", tuple(("copy.after_thread", s) for s in ALL_SIZES), "span"),
    ("copy and destroy ÷ host `std::string`, 1 KiB, single-threaded / after a thread",
     "zub", "host", (("copy.before_thread", 1024), ("copy.after_thread", 1024)), "each"),
    ("`find` of a unit ÷ `memchr`, 64 KiB / 1 MiB",
     "zub", "mem", (("find_unit", 65536), ("find_unit", 1048576)), "each"),
    ("`find` of a substring ÷ host `std::string`, 64 KiB / 1 MiB",
     "zub", "host", (("find_substring", 65536), ("find_substring", 1048576)), "each"),
    ("`compare` of equal texts ÷ `memcmp`, 64 KiB / 1 MiB",
     "zub", "mem", (("compare", 65536), ("compare", 1048576)), "each"),
    ("wide ÷ narrow over the same bytes, `find` of a unit, 64 KiB / 1 MiB",
     "zub_wide", "zub", (("find_unit", 65536), ("find_unit", 1048576)), "each"),
    ("wide ÷ narrow, `compare`, 64 KiB / 1 MiB",
     "zub_wide", "zub", (("compare", 65536), ("compare", 1048576)), "each"),
    ("construction from a text ÷ the old-ABI string, before / after a thread, 8 B–1 MiB",
     "zub", "old_abi", (tuple(("construct.before_thread", s) for s in ALL_SIZES),
                        tuple(("construct.after_thread", s) for s in ALL_SIZES)), "spans"),
    ("assignment of a whole string ÷ the old-ABI string, before / after a thread",
     "zub", "old_abi", (tuple(("assign.before_thread", s) for s in ALL_SIZES),
                        tuple(("assign.after_thread", s) for s in ALL_SIZES)), "spans"),
    ("`operator+` of four quarters ÷ the old-ABI string, before / after a thread",
     "zub", "old_abi", (tuple(("concat.before_thread", s) for s in ALL_SIZES),
                        tuple(("concat.after_thread", s) for s in ALL_SIZES)), "spans"),
]


def row_cells(row):
    _, num, den, cells, style = row
    flat = [c for group in cells for c in group] if style == "spans" else list(cells)
    return [(w, s, num, den) for w, s in flat]


def quoted_patterns():
    patterns = {bench_pattern("calibrate", impl, None) for impl, _ in CALIBRATION}
    for row in QUOTED_ROWS:
        for w, s, num, den in row_cells(row):
            patterns.add(bench_pattern(w, num, s))
            patterns.add(bench_pattern(w, den, s))
    return sorted(patterns)


def num2(value):
    if value < 0.095:
        return f"{value:.2g}"
    return f"{value:.2f}" if value < 10 else f"{value:.3g}"


def span(res, cells):
    values = [r[0] for r in (res.ratio(w, s, n, d) for w, s, n, d in cells) if r]
    if not values:
        return "–"
    lo, hi = min(values), max(values)
    return num2(lo) if num2(lo) == num2(hi) else f"{num2(lo)}–{num2(hi)}"


def shown(res, row):
    _, num, den, cells, style = row
    if style == "span":
        return span(res, [(w, s, num, den) for w, s in cells])
    if style == "spans":
        return " / ".join(span(res, [(w, s, num, den) for w, s in g]) for g in cells)
    values = []
    for w, s in cells:
        r = res.ratio(w, s, num, den)
        values.append("–" if r is None else num2(r[0]) + ("*" if r[3] else ""))
    return " / ".join(values)


def readme_block(runs):
    lines = textwrap.wrap(
        "Generated by `scripts/bench` from the committed results "
        + ", ".join(f"`{os.path.relpath(r.path)}`" for r in runs)
        + " (their tables and charts lie beside them); do not edit by hand. Ratios are "
        "this library's median time ÷ the peer's, measured side by side in one run: "
        "below 1, this library is faster. A `*` marks a cell whose repetitions varied "
        f"by more than {NOISY:.0%}.", 80) + [""]
    lines += [f"- {r.arch}: {machine_line(r)}" for r in runs]
    lines += ["", "| | " + " | ".join(r.arch for r in runs) + " |",
              "|---|" + "---|" * len(runs)]
    for row in QUOTED_ROWS:
        lines.append(f"| {row[0]} | " + " | ".join(shown(r, row) for r in runs) + " |")
    growth = []
    for r in runs:
        t = r.median("append_unit", "zub", 1048576)
        t_res = r.median("append_unit_reserved", "zub", 1048576)
        if t and t_res:
            growth.append(f"{r.arch}: {fmt_ns(t / 1048576)} per append building 1 MiB "
                          f"one byte at a time, {fmt_ns(t_res / 1048576)} with the length "
                          "reserved first")
    if growth:
        lines += ["", "Building a long string one unit at a time: " + "; ".join(growth) + "."]
    return "\n".join(lines)


BEGIN = "<!-- generated from bench/results: begin -->"
END = "<!-- generated from bench/results: end -->"


def overlapping(runs):
    """Pairs of runs whose times overlap: they shared the machine."""
    out = []
    for i, a in enumerate(runs):
        for b in runs[i + 1:]:
            times = [a.info.get("started"), a.info.get("finished"),
                     b.info.get("started"), b.info.get("finished")]
            if not all(t and t[0].isdigit() for t in times):
                continue
            if times[0] < times[3] and times[2] < times[1]:
                out.append((a.arch, b.arch))
    return out


def write_readme(path, result_paths):
    runs = [Results(p) for p in result_paths if os.path.exists(p)]
    for a, b in overlapping(runs):
        print(f"the {a} and {b} runs overlap in time: run them one after the other",
              file=sys.stderr)
        return 1
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        print(f"{path} has no {BEGIN} ... {END} block", file=sys.stderr)
        return 1
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + readme_block(runs) + "\n" + END + tail)
    return 0


def agree(a, b):
    """Whether two ratios agree within the noise their repetitions show: their
    ranges meet."""
    return a[1] <= b[2] and b[1] <= a[2]


def check(committed_path, today_path, md_path):
    old, new = Results(committed_path), Results(today_path)
    rows = [["cell", "committed (range)", "today (range)", "agree", "goal"]]
    disagreeing, missed = 0, 0
    seen = set()
    for row in QUOTED_ROWS:
        for w, s, num, den in row_cells(row):
            if (w, s, num, den) in seen:
                continue
            seen.add((w, s, num, den))
            a, b = old.ratio(w, s, num, den), new.ratio(w, s, num, den)
            label = f"{w} {num} ÷ {den}" + ("" if s is None else
                                             f", {s} thr" if w.startswith("lock")
                                             else f", {size_label(s)}")
            if a is None or b is None:
                rows.append([label, fmt_range(a), fmt_range(b), "not measured", ""])
                disagreeing += 1
                continue
            same = agree(a, b)
            disagreeing += not same
            bar = goal_of(w, den)
            goal = ""
            if bar is not None:
                met = b[0] <= bar
                missed += not met
                goal = f"≤ {bar:g}: {'met' if met else 'MISSED'}"
            rows.append([label, fmt_range(a), fmt_range(b), "yes" if same else "NO", goal])
    calibration = [["calibration", "committed", "today"]]
    for impl, label in CALIBRATION:
        calibration.append([label, fmt_ns(old.median("calibrate", impl, None)) or "–",
                            fmt_ns(new.median("calibrate", impl, None)) or "–"])
    text = (f"# The quoted cells rerun, {new.arch}\n\n"
            f"- committed: {machine_line(old)}\n- today: {machine_line(new)}\n\n"
            "Two ratios agree when their ranges (fastest repetition of one against the "
            "slowest of the other, and the reverse) meet.\n\n"
            f"{markdown(calibration)}\n\n{markdown(rows)}\n\n"
            f"{len(seen) - disagreeing} of {len(seen)} cells agree; "
            f"{missed} goals missed today.\n")
    print(text)
    if md_path:
        with open(md_path, "w", encoding="utf-8") as f:
            f.write(text)
    return 1 if disagreeing or missed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("condense")
    p.add_argument("raw", nargs="+")
    p.add_argument("out")
    p.add_argument("--finished")
    p = sub.add_parser("render")
    p.add_argument("results")
    p.add_argument("--md")
    p.add_argument("--svg")
    p.add_argument("--png")
    p = sub.add_parser("readme")
    p.add_argument("readme")
    p.add_argument("results", nargs="+")
    sub.add_parser("quoted")
    p = sub.add_parser("check")
    p.add_argument("committed")
    p.add_argument("today")
    p.add_argument("--md")
    args = parser.parse_args()

    if args.command == "condense":
        return condense(args.raw, args.out, args.finished)
    if args.command == "render":
        res = Results(args.results)
        print(markdown(lock_table(res)) + "\n\n" + markdown(growth_table(res)) + "\n\n" +
              markdown(string_table(res)))
        if args.md:
            write_markdown(res, args.md)
        if args.svg:
            draw_chart(res, args.svg, "svg dynamic")
        if args.png:
            draw_chart(res, args.png, "pngcairo")
        return 0
    if args.command == "readme":
        return write_readme(args.readme, args.results)
    if args.command == "quoted":
        print("^(" + "|".join(quoted_patterns()) + ")$")
        return 0
    return check(args.committed, args.today, args.md)


if __name__ == "__main__":
    sys.exit(main())
