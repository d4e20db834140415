# SPDX-License-Identifier: BSL-1.0
"""A run's condensed results (report.py condense writes them) and what the other
parts read from them: the cells, the ratios, the figures' formats.

A ratio is this library's median time divided by the peer's median time for the
same workload and size: below 1 this library is faster. Its range runs from the
fastest repetition of one against the slowest of the other to the reverse, so two
ratios whose ranges do not meet differ by more than the repetitions' noise."""

import json
import math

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
