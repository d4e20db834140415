# SPDX-License-Identifier: BSL-1.0
"""The chart of a run: per panel the data files gnuplot reads, and the script
that draws them, put together from the parts of chart.gp."""

import os
import re
import string
import subprocess
import tempfile

from results import (LOCK_RATIOS, PEER_NAMES, STRING_RATIOS, TABLE_SIZES, fmt_ns, goal_of, load,
                     size_label)

SIZE_COLOURS = ["#9ecae1", "#6baed6", "#2171b5", "#08519c", "#08306b"]
PEER_COLOURS = ["#e6550d", "#31a354"]
Y_LOW, Y_HIGH = 1 / 3, 3.0  # ratios beyond are drawn to the edge, their value written
HEIGHT, TOP = 440, 130  # a panel's height and the title's, in pixels


def parts():
    """The script's parts, by name, each a template of its lines."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "chart.gp"),
              encoding="utf-8") as f:
        pieces = re.split(r"^#: (.+)\n", f.read(), flags=re.M)[1:]
    return {name: string.Template(text.rstrip("\n")) for name, text in zip(pieces[::2],
                                                                           pieces[1::2])}


def plot(items):
    return "plot " + ", \\\n  ".join(items)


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


def draw(res, path, terminal):
    with tempfile.TemporaryDirectory(prefix="zubcprt-chart-") as tmp:
        script = os.path.join(tmp, "chart.gp")
        with open(script, "w", encoding="utf-8") as f:
            f.write(script_text(res, path, terminal, tmp) + "\n")
        subprocess.run(["gnuplot", script], check=True)


def ratio_panels(res, tmp):
    """The lock's panel, then one for each string peer the chart keeps: (title, what
    bar_panel made, legend)."""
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
    return panels


def growth_lines(res, tmp):
    """The growth panel's lines: (data file, label, colour, dashed)."""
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
    return growth


def script_text(res, out_path, terminal, tmp):
    """Writes the data files into tmp and returns the script that draws them."""
    panels = ratio_panels(res, tmp)
    growth = growth_lines(res, tmp)
    part = parts()
    count = len(panels) + (1 if growth else 0)
    total = HEIGHT * count + TOP
    i = res.info
    title = (f"zubcprt {res.arch}, commit {res.commit()}, {i.get('started', '?')[:16]}: "
             "time ratio, zub ÷ peer (below 1: zub is faster)\\n"
             f"{i.get('cpu_model', '?')} {i.get('mhz', '?')} MHz ({i.get('caches', '?')}), "
             f"{res.pinning()}, load {load(res)}\\n"
             f"calibration: {res.calibration()}\\n"
             f"error bars: fastest to slowest repetition ({i.get('settings', '?').split(',')[0]})")
    ytics = "(" + ", ".join(f"'{t:g}' {t}" for t in
                            [0.333, 0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 2, 3]) + ")"
    gp = [part["head"].substitute(terminal=terminal, height=total, output=out_path, title=title)]
    for n, (title, made, legend) in enumerate(panels):
        (bars, errors, low, high), tics, _, clusters, goals = made
        bottom = 1 - (TOP + HEIGHT * (n + 1)) / total
        gp.append(part["ratios"].substitute(
            top=1 - (TOP + HEIGHT * n + 45) / total, bottom=bottom + 95 / total, title=title,
            y_low=Y_LOW, y_high=Y_HIGH, ytics=ytics, x_high=clusters - 0.4, tics=", ".join(tics)))
        gp += [part["goal"].substitute(x0=x0, x1=x1, bar=bar) for x0, x1, bar in goals]
        plots = [part["plot one"].substitute()]
        plots += [part["plot legend"].substitute(colour=c, label=lab) for lab, c in legend]
        if goals:
            bars_at = sorted({g[2] for g in goals})
            plots.append(part["plot goal legend"].substitute(
                bars=" / ".join(f"{b:g}" for b in bars_at)))
        plots.append(part["plot bars"].substitute(data=bars))
        if errors:
            plots.append(part["plot error bars"].substitute(data=errors))
        # Ratios off the scale: their value, along the bar from its clipped end.
        for path, side in ((low, "left"), (high, "right")):
            if path:
                plots.append(part["plot off the scale"].substitute(data=path, side=side))
        gp.append(plot(plots))
    if growth:
        n = len(panels)
        gp.append(part["growth"].substitute(top=1 - (TOP + HEIGHT * n + 45) / total,
                                            bottom=70 / total))
        plots = []
        for d, label, c, dashed in growth:
            plots.append(part["plot growth"].substitute(data=d, colour=c, label=label,
                                                        dashes="dt 2 " if dashed else ""))
            plots.append(part["plot growth error bars"].substitute(data=d, colour=c))
        gp.append(plot(plots))
    gp.append(part["tail"].substitute())
    return "\n".join(gp)
