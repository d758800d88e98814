#!/usr/bin/env python3
"""Every relative link of the README and the guides leads somewhere: the file
it names exists, and a #fragment names a heading of that page (as GitHub
makes anchors from headings). Names each broken link with its file and line.

    doc_links.py ROOT PAGE.md ...   (pages relative to ROOT)
"""
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchors(path):
    found = set()
    inside = False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("```"):
                inside = not inside
            if inside:
                continue
            heading = re.match(r"^#+ (.*)", line)
            if heading:
                words = heading.group(1).strip().lower()
                words = re.sub(r"[^\w\- ]", "", words)
                found.add(words.replace(" ", "-"))
    return found


def broken_links(root, pages):
    faults = []
    for page in pages:
        path = os.path.join(root, page)
        inside = False
        with open(path, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                if line.startswith("```"):
                    inside = not inside
                if inside:
                    continue
                for target in LINK.findall(line):
                    if re.match(r"^[a-z]+:", target):
                        continue  # another site's, not this repository's
                    file_part, _, fragment = target.partition("#")
                    linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                    if not os.path.exists(linked):
                        faults.append("%s:%d: %s: no such file" % (page, number, target))
                    elif fragment and linked.endswith(".md") and fragment not in anchors(linked):
                        faults.append("%s:%d: %s: no heading of %s makes #%s" %
                                      (page, number, target, os.path.relpath(linked, root), fragment))
    return faults


def main():
    root, pages = sys.argv[1], sys.argv[2:]
    faults = broken_links(root, pages)
    for fault in faults:
        print(fault)
    print("%d %s, %d broken %s" % (len(pages), "page" if len(pages) == 1 else "pages",
                                   len(faults), "link" if len(faults) == 1 else "links"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
