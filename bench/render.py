# SPDX-License-Identifier: BSL-1.0
"""The tables of a run, printed and as a Markdown page beside its results, and its
chart (chart.py)."""

import textwrap

import chart
from results import (DEFAULT_ARCH, LOCK_RATIOS, NOISY, STRING_RATIOS, TABLE_SIZES, Results,
                     fmt_ns, fmt_range, fmt_ratio, geomean, load, markdown, size_label)


def render(results_path, md_path, svg_path, png_path):
    res = Results(results_path)
    print(markdown(lock_table(res)) + "\n\n" + markdown(growth_table(res)) + "\n\n" +
          markdown(string_table(res)))
    if md_path:
        write_markdown(res, md_path)
    if svg_path:
        chart.draw(res, svg_path, "svg dynamic")
    if png_path:
        chart.draw(res, png_path, "pngcairo")
    return 0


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
