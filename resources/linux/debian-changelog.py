#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the Debian changelog of the package from CHANGELOG.md.

Each "## VERSION — YYYY-MM-DD" section becomes one entry of the native
package, its "- " items the entry's changes, newest first as in the source.

    debian-changelog.py CHANGELOG.md PACKAGE "MAINTAINER <MAIL>" OUTPUT
"""
import datetime
import email.utils
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) \u2014 (\d{4}-\d{2}-\d{2})\s*$")


def sections(text):
    current = None
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            current = {"version": heading.group(1), "date": heading.group(2), "items": []}
            yield current
        elif current is not None:
            if line.startswith("- "):
                current["items"].append(line[2:].strip())
            elif line.startswith("  ") and current["items"]:
                current["items"][-1] += " " + line.strip()


def entry(package, maintainer, section):
    date = datetime.datetime.strptime(section["date"], "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    lines = [f"{package} ({section['version']}) unstable; urgency=medium", ""]
    for item in section["items"]:
        # Markdown's code marks mean nothing in a plain-text changelog.
        lines += textwrap.wrap(item.replace("`", ""), width=78, initial_indent="  * ",
                               subsequent_indent="    ", break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {email.utils.format_datetime(date)}", ""]
    return "\n".join(lines) + "\n"


def main():
    source, package, maintainer, output = sys.argv[1:5]
    with open(source, encoding="utf-8") as stream:
        found = list(sections(stream.read()))
    if not found or any(not section["items"] for section in found):
        sys.exit(f"{source}: every version needs a '## VERSION \u2014 DATE' heading and '- ' items")
    with open(output, "w", encoding="utf-8") as stream:
        stream.write("".join(entry(package, maintainer, section) for section in found))


if __name__ == "__main__":
    main()
