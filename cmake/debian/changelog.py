#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Makes the Debian changelog from CHANGELOG.md, so that the two never differ.

Each "## <version> - <yyyy-mm-dd>" section is one entry, newest first; its
"### <group>" headings become points and its "- " items points under them.
Markdown's backticks are dropped. Fails when the newest section is not the
given version: the changelog has to say what the release holds.

Usage: changelog.py <CHANGELOG.md> <version> [<maintainer> <output>]
       (without the last two: only the check)
"""
import datetime
import re
import sys
import textwrap

SECTION = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")


def sections(text):
    """[(version, date, [(group, [item, ...]), ...]), ...] in the file's order."""
    found = []
    item = None
    for line in text.splitlines():
        head = SECTION.match(line)
        if head:
            found.append((head.group(1), head.group(2), []))
            item = None
        elif not found:
            continue
        elif line.startswith("### "):
            found[-1][2].append((line[4:].strip(), []))
            item = None
        elif line.startswith("- ") and found[-1][2]:
            item = [line[2:].strip()]
            found[-1][2][-1][1].append(item)
        elif line.startswith("  ") and item is not None:
            item.append(line.strip())
        else:
            item = None  # prose between the items stays out
    return [(v, d, [(g, [" ".join(i).replace("`", "") for i in items]) for g, items in groups])
            for v, d, groups in found]


def entry(version, date, groups, maintainer):
    when = datetime.datetime.strptime(date, "%Y-%m-%d").strftime("%a, %d %b %Y 00:00:00 +0000")
    lines = [f"zubcprt ({version}) unstable; urgency=medium", ""]
    for group, items in groups:
        lines.append(f"  * {group}:")
        for item in items:
            lines += textwrap.wrap(item, 79, initial_indent="    - ", subsequent_indent="      ",
                                   break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {when}"]
    return "\n".join(lines) + "\n"


def main(markdown, version, maintainer=None, output=None):
    with open(markdown, encoding="utf-8") as f:
        found = sections(f.read())
    if not found or found[0][0] != version:
        newest = found[0][0] if found else "none"
        print(f"{markdown}: the newest section is {newest}, the project is {version}")
        return 1
    if output:
        with open(output, "w", encoding="utf-8") as f:
            f.write("\n".join(entry(v, d, g, maintainer) for v, d, g in found))
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
