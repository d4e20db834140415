#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Condenses runs of zubcprt_bench and draws what is read from them: the command
line over condense.py, render.py (with chart.py and its script chart.gp) and
quoted.py, which read the condensed results through results.py. Standard library
only, so it runs on a bare python3.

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
import sys

import condense
import quoted
import render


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
        return condense.condense(args.raw, args.out, args.finished)
    if args.command == "render":
        return render.render(args.results, args.md, args.svg, args.png)
    if args.command == "readme":
        return quoted.write_readme(args.readme, args.results)
    if args.command == "quoted":
        print("^(" + "|".join(quoted.quoted_patterns()) + ")$")
        return 0
    return quoted.check(args.committed, args.today, args.md)


if __name__ == "__main__":
    sys.exit(main())
