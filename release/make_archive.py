#!/usr/bin/env python3
"""Writes a release archive:  make_archive.py ARCHIVE.zip FOLDER [--sums] MEMBER ...

Each MEMBER is NAME=PATH, the file at PATH byte for byte as FOLDER/NAME, or
text:NAME=PATH, a text file with its lines ended CR LF, as Windows' editors
want them. --sums adds FOLDER/SHA256SUMS last: the SHA-256 of every member
before it, in the form "sha256sum -c" reads.

The same inputs give the same archive, byte for byte, on any day: the members
in the order given, each dated SOURCE_DATE_EPOCH when that is set and
1980-01-01 00:00 (the earliest date a zip holds) otherwise, each with the same
permissions, no extra fields and the same compression.
"""
import hashlib
import os
import sys
import time
import zipfile


def member_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return (1980, 1, 1, 0, 0, 0)
    date = time.gmtime(max(int(epoch), 315532800))  # not before 1980-01-01
    return date[:5] + (date[5] - date[5] % 2,)  # a zip keeps seconds in steps of two


def add_member(archive, name, data, date):
    info = zipfile.ZipInfo(name, date)
    info.create_system = 3  # Unix, so the permissions below are what unzip sets
    info.external_attr = 0o100644 << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, data, compresslevel=9)


def main(arguments):
    if len(arguments) < 3:
        sys.exit(__doc__.splitlines()[0])
    output, folder, members = arguments[0], arguments[1], arguments[2:]
    sums = "--sums" in members
    members = [member for member in members if member != "--sums"]
    date = member_date()
    lines = []
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for member in members:
            text = member.startswith("text:")
            name, separator, path = member[len("text:") if text else 0:].partition("=")
            if not separator or not name or not path:
                sys.exit("make_archive.py: %s is not NAME=PATH or text:NAME=PATH" % member)
            with open(path, "rb") as source:
                data = source.read()
            if text:
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            add_member(archive, folder + "/" + name, data, date)
            lines.append("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name))
        if sums:
            add_member(archive, folder + "/SHA256SUMS", "".join(lines).encode("utf-8"), date)
    os.replace(partial, output)


if __name__ == "__main__":
    main(sys.argv[1:])
