#!/usr/bin/env python3
"""Turns a run of zubcprt_bench (Google Benchmark JSON) into a table of ratios,
printed and written as Markdown, and a chart drawn with gnuplot.

A ratio is this library's median time divided by the peer's median time for the
same workload and size: below 1 this library is faster. Medians are taken over the
repetitions of the run. Standard library only, so it runs on a bare python3.

Usage: report.py RUN.json [--md OUT.md] [--svg OUT.svg]
Exits non-zero when the run has failed benchmarks or none at all.
"""

import argparse
import json
import math
import os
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
NOISY = 0.20  # a repetition this far from its median marks the ratio
# Runs from before the binary recorded its architecture were all x86-64 ones.
DEFAULT_ARCH = "x86-64"


def size_label(size):
    if size >= 1048576 and size % 1048576 == 0:
        return f"{size // 1048576} MiB"
    if size >= 1024 and size % 1024 == 0:
        return f"{size // 1024} KiB"
    return f"{size} B"


def parse_name(run_name):
    """workload/impl/size or workload/impl/real_time/threads:N."""
    parts = run_name.split("/")
    workload, impl = parts[0], parts[1]
    size = None
    for part in parts[2:]:
        if part.isdigit():
            size = int(part)
        elif part.startswith("threads:"):
            size = int(part[len("threads:"):])
    return workload, impl, size


def to_ns(value, unit):
    return value * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


class Run:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.context = data.get("context", {})
        self.errors = []
        times = {}
        self.order = []  # workloads in the order they ran
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                self.errors.append(f"{name}: {b.get('error_message', 'failed')}")
                continue
            workload, impl, size = parse_name(name)
            if workload not in self.order:
                self.order.append(workload)
            times.setdefault((workload, impl, size), []).append(
                to_ns(b["real_time"], b["time_unit"]))
        self.median = {k: statistics.median(v) for k, v in times.items()}
        self.noisy = {
            k for k, v in times.items()
            if max(abs(t - self.median[k]) for t in v) > NOISY * self.median[k]
        }
        self.count = sum(len(v) for v in times.values())
        self.arch = self.context.get("zubcprt.arch", DEFAULT_ARCH)

    def workloads(self, lock):
        return [w for w in self.order if w.startswith("lock") == lock]

    def ratio(self, workload, size, num, den):
        a, b = (workload, num, size), (workload, den, size)
        if a not in self.median or b not in self.median:
            return None, False
        return self.median[a] / self.median[b], a in self.noisy or b in self.noisy

    def sizes(self, workload):
        return sorted({s for (w, _, s) in self.median if w == workload})


def fmt_ratio(value, noisy):
    if value is None:
        return ""
    text = f"{value:.3g}" if value >= 0.001 else f"{value:.1e}"
    return text + ("*" if noisy else "")


def fmt_ns(ns):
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


def ratio_table(run, lock):
    """Rows of cells: header first, then one row per workload and size, then the
    geometric mean of each column."""
    ratios = LOCK_RATIOS if lock else STRING_RATIOS
    present = [r for r in ratios if any(i == r[1] for (_, i, _) in run.median)]
    header = ["workload", "threads" if lock else "size", "zub time"] + [r[2] for r in present]
    rows = [header]
    columns = {r: [] for r in present}
    for workload in run.workloads(lock):
        for size in run.sizes(workload):
            if not lock and size not in TABLE_SIZES:
                continue
            base = run.median.get((workload, "zub", size))
            row = [workload, str(size) if lock else size_label(size),
                   fmt_ns(base) if base is not None else ""]
            for r in present:
                value, noisy = run.ratio(workload, size, r[0], r[1])
                columns[r].append(value)
                row.append(fmt_ratio(value, noisy))
            rows.append(row)
    rows.append(["geometric mean", "", ""] + [fmt_ratio(geomean(columns[r]), False)
                                              for r in present])
    return rows


def growth_table(run):
    """Time per appended unit against the final length, without reserve."""
    impls = [i for i in ["zub", "zub_wide", "host", "old_abi", "libcxx"]
             if any(w == "append_unit" and j == i for (w, j, _) in run.median)]
    rows = [["final length"] + [f"{i} ns/append" for i in impls] +
            ["zub, reserved first"]]
    for size in run.sizes("append_unit"):
        row = [size_label(size)]
        for impl in impls:
            t = run.median.get(("append_unit", impl, size))
            units = size // (2 if impl == "zub_wide" else 1)
            row.append(f"{t / units:.3g}" if t is not None else "")
        t = run.median.get(("append_unit_reserved", "zub", size))
        row.append(f"{t / size:.3g}" if t is not None else "")
        rows.append(row)
    return rows


def markdown(rows):
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line(rows[0]), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += [line(r) for r in rows[1:]]
    return "\n".join(out)


def machine(run):
    c = run.context
    compilers = sorted({v.split("; ")[-1].strip() for k, v in c.items()
                        if k.startswith("peer.") and "; " in v})
    caches = ", ".join(f"L{x['level']} {x['type'].lower()} {x['size'] // 1024} KiB"
                       for x in c.get("caches", []))
    lines = [
        f"- date: {c.get('date', '?')}",
        f"- architecture: {run.arch}",
        f"- CPU: {c.get('cpu_model', '?')}, {c.get('num_cpus', '?')} logical CPUs at "
        f"{c.get('mhz_per_cpu', '?')} MHz; caches: {caches}",
        # scripts/bench passes the context as one comma-separated list.
        f"- pinned to CPUs: {c.get('pinned', 'no').replace(';', ',')}; load average at start: "
        f"{', '.join(f'{x:.2f}' for x in c.get('load_avg', []))}",
        f"- kernel: {c.get('kernel', '?')}",
        f"- compilers: {'; '.join(compilers)}",
        f"- this library and the driver: {c.get('zubcprt.build', '?')}",
        f"- Google Benchmark library: built as {c.get('library_build_type', '?')} "
        f"(Debian's package; it only runs the loop)",
        f"- run: {c.get('mode', '?')} mode, {c.get('settings', '?').replace(';', ',')}",
    ]
    return "\n".join(lines)


def peers(run):
    c = run.context
    rows = [["name", "what"]]
    for key in sorted(c):
        if key.startswith("peer.") or key.startswith("lock."):
            rows.append([key.split(".", 1)[1], c[key].split("; ")[0]])
    return markdown(rows)


def arch_notes(run):
    """What a reader of another architecture's run must know: empty for x86-64."""
    if run.arch == DEFAULT_ARCH:
        return ""
    text = f"This is the {run.arch} build (-m32), run on the processor described below."
    if not any(i == "libcxx" for (_, i, _) in run.median):
        text += (" It has no libc++ column: Debian's i386 libc++ packages install their "
                 "libraries at the same paths as the amd64 ones, so the two cannot be "
                 "installed side by side.")
    return "\n" + textwrap.fill(text, 80) + "\n"


def title_suffix(run):
    return "" if run.arch == DEFAULT_ARCH else f", {run.arch}"


def write_markdown(run, path, strings, locks, growth):
    text = f"""# zubcprt beside what a user would use instead{title_suffix(run)}

Each ratio is this library's median time divided by the peer's, for the same
workload and size: **below 1, zub is faster** (0.5: twice as fast; 2: twice as
slow). Sizes are bytes of text; the wide string holds half as many units, so
"wide ÷ narrow" compares `zub::wstring` with `zub::string` over the same bytes.
"mem floor" is `memcpy`, `memchr` or `memcmp` over the same bytes. A `*` marks a
ratio one of whose repetitions lay more than {NOISY:.0%} from its median.
{arch_notes(run)}
Workloads named `.before_thread` ran before the process had ever had a second
thread (libstdc++'s reference counts and glibc's malloc then skip their atomic
operations); `.after_thread` ones ran after a thread had been started and joined.
All other workloads ran in the first phase.

## Machine

{machine(run)}

## Strings

{markdown(strings)}

## Lock (an empty critical section; threads all contend for the one lock)

`lock.before_thread` ran before any second thread existed; the time is per lock and
unlock, wall clock, with all threads running at once.

{markdown(locks)}

## Growth: single-unit appends without reserve

Capacities grow linearly (the length with its five low bits set), so each append
past a multiple of 32 units copies the whole text: the time per append grows with
the final length where the geometric growth of the peers keeps it flat.

{markdown(growth)}

## Implementations

{peers(run)}
"""
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---- chart -------------------------------------------------------------------

SIZE_COLOURS = ["#9ecae1", "#6baed6", "#2171b5", "#08519c", "#08306b"]
PEER_COLOURS = ["#e6550d", "#31a354"]


def bar_panel(groups, values_of, colours, data_path):
    """Writes one panel's bars, from 1 to the ratio: per group a cluster, per colour
    a bar. Returns the x tics, the indices of the colours used and the number of
    clusters."""
    rows, tics, used = [], [], set()
    x = 0
    width = 0.8 / len(colours)
    for workload in groups:
        values = values_of(workload)
        if not any(v is not None for v in values):
            continue
        for i, value in enumerate(values):
            if value is None:
                continue
            centre = x - 0.4 + width * (i + 0.5)
            lo, hi = sorted((1.0, value))
            rows.append(f"{centre} {value} {centre - width / 2} {centre + width / 2} "
                        f"{lo} {hi} {int(colours[i][1:], 16)}")
            used.add(i)
        tics.append(f'"{workload}" {x}')
        x += 1
    with open(data_path, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    return tics, sorted(used), x


def draw_chart(run, svg_path):
    with tempfile.TemporaryDirectory(prefix="zubcprt-chart-") as tmp:
        draw_chart_in(run, svg_path, tmp)


def draw_chart_in(run, svg_path, tmp):
    panels = []
    string_workloads = run.workloads(False)
    # The chart keeps to the peers a reader compares with; the table has them all.
    for num, den, _ in STRING_RATIOS:
        if den in ("mem", "host_u16") or not any(i == den for (_, i, _) in run.median):
            continue
        def group(workload, num=num, den=den):
            return [run.ratio(workload, s, num, den)[0] for s in TABLE_SIZES]
        data = os.path.join(tmp, f"{num}-{den}.dat")
        tics, used, n = bar_panel(string_workloads, group, SIZE_COLOURS, data)
        if n:
            name = {"host": "host std::string", "old_abi": "old-ABI std::string",
                    "libcxx": "libc++ std::string", "zub": "zub::string, same bytes"}[den]
            lead = "zub::wstring" if num == "zub_wide" else "zub::string"
            panels.append((f"{lead} ÷ {name}", data, tics, n,
                           [(size_label(TABLE_SIZES[i]), SIZE_COLOURS[i]) for i in used]))
    locks = run.workloads(True)
    lock_groups = []
    for workload in locks:
        for size in run.sizes(workload):
            lock_groups.append((workload, size))
    if lock_groups:
        data = os.path.join(tmp, "lock.dat")
        labels = {f"{'before a thread' if 'before' in w else 'after'}, {s} thr": (w, s)
                  for w, s in lock_groups}
        def group(label):
            w, s = labels[label]
            return [run.ratio(w, s, a, b)[0] for a, b, _ in LOCK_RATIOS]
        tics, used, n = bar_panel(list(labels), group, PEER_COLOURS[:len(LOCK_RATIOS)], data)
        panels.append(("zub::_Lockit ÷ peer lock", data, tics, n,
                       [(LOCK_RATIOS[i][2].lstrip("÷ "), PEER_COLOURS[i]) for i in used]))
    growth = []
    for impl, workload, colour in [("zub", "append_unit", "#08519c"),
                                   ("zub_wide", "append_unit", "#6baed6"),
                                   ("host", "append_unit", "#e6550d"),
                                   ("old_abi", "append_unit", "#756bb1"),
                                   ("libcxx", "append_unit", "#31a354"),
                                   ("zub", "append_unit_reserved", "#08306b")]:
        points = []
        for size in run.sizes(workload):
            t = run.median.get((workload, impl, size))
            if t is not None:
                units = size // (2 if impl == "zub_wide" else 1)
                points.append(f"{units} {t / units}")
        if points:
            data = os.path.join(tmp, f"growth-{impl}-{workload}.dat")
            with open(data, "w", encoding="utf-8") as f:
                f.write("\n".join(points) + "\n")
            label = impl + (", reserved first" if workload.endswith("reserved") else "")
            growth.append((data, label, colour, workload.endswith("reserved")))

    height = 360
    total = height * (len(panels) + (1 if growth else 0)) + 60
    gp = [f"set terminal svg size 1400,{total} dynamic noenhanced font 'sans,11' "
          "background '#ffffff'",
          f"set output '{svg_path}'",
          f"set multiplot layout {len(panels) + (1 if growth else 0)},1 "
          f"title 'zubcprt{title_suffix(run)}: time ratio to each peer (log scale; below 1: "
          "zub is faster)' "
          "font 'sans,15'",
          "set style fill solid 0.9 noborder",
          "set grid ytics lc rgb '#dddddd'",
          "set logscale y",
          "set format y '%g'",
          "set key tmargin center horizontal",
          "set lmargin 10", "set rmargin 4", "set bmargin 8"]
    for title, data, tics, n, legend in panels:
        gp += [f"set title '{title}'",
               f"set xrange [-0.6:{n - 0.4}]",
               "set yrange [*:*]",
               f"set xtics ({', '.join(tics)}) rotate by 30 right nomirror",
               "set ytics nomirror",
               "plot 1 with lines lc rgb '#000000' lw 1.5 notitle, \\"]
        for label, colour in legend:
            gp.append(f"  NaN with boxes lc rgb '{colour}' title '{label}', \\")
        gp.append(f"  '{data}' using 1:2:3:4:5:6:7 notitle with boxxyerror lc rgb variable")
    if growth:
        gp += ["set title 'single-unit appends from empty: time per append against the final "
               "length (log-log)'",
               "set logscale x", "set xrange [*:*]", "set yrange [*:*]",
               "unset xtics", "set xtics nomirror", "set format x '%.0s%c'",
               "set autoscale xfix",
               "set xlabel 'final length, units'", "set ylabel 'ns per append'"]
        plots = [f"'{d}' using 1:2 with linespoints lw 2 pt 7 ps 0.6 lc rgb '{c}' "
                 f"{'dt 2 ' if dashed else ''}title '{label}'" for d, label, c, dashed in growth]
        gp.append("plot " + ", \\\n  ".join(plots))
    gp.append("unset multiplot")
    script = os.path.join(tmp, "chart.gp")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(gp) + "\n")
    subprocess.run(["gnuplot", script], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json")
    parser.add_argument("--md")
    parser.add_argument("--svg")
    args = parser.parse_args()

    run = Run(args.json)
    strings = ratio_table(run, lock=False)
    locks = ratio_table(run, lock=True)
    growth = growth_table(run)
    print(markdown(strings))
    print()
    print(markdown(locks))
    print()
    print(markdown(growth))
    if args.md:
        write_markdown(run, args.md, strings, locks, growth)
    if args.svg:
        draw_chart(run, args.svg)
    for e in run.errors:
        print(f"failed: {e}", file=sys.stderr)
    if run.errors or run.count == 0:
        print(f"{len(run.errors)} benchmarks failed, {run.count} measurements", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
