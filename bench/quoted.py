# SPDX-License-Identifier: BSL-1.0
"""The figures the documents quote: the cells they read, their block in a page
(docs/development.md), rewritten from the committed results, and the check of
today's run against the committed one."""

import os
import re
import sys
import textwrap

from results import (CALIBRATION, NOISY, TABLE_SIZES, Results, cell_key, fmt_ns, fmt_range,
                     goal_of, machine_line, markdown, size_label)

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


def bench_pattern(workload, impl, size):
    """A regular expression for the benchmark's own name, as --benchmark_filter
    sees it: the lock's cells say their own count of repetitions."""
    if workload.startswith("lock"):
        return (re.escape(f"{workload}/{impl}/") + "(repeats:[0-9]+/)?" +
                re.escape(f"real_time/threads:{size}"))
    return re.escape(cell_key(workload, impl, size))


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
