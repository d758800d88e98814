#!/usr/bin/env python3
"""Makes a linked module's resource section read-only:  read_only_resources.py MODULE

GNU ld marks .rsrc writable whatever its input sections say (the PE writer
forces the flag by the section's name), where the era's compilers and
Windows' own DLLs lay resources out read-only. A module never writes its
resources, so this clears the write flag of .rsrc in the section table and
sets the header's checksum again; no other byte of the file changes. A
module without a .rsrc section, or with one already read-only, is left as
it is.
"""
import struct
import sys

IMAGE_SCN_MEM_WRITE = 0x80000000


def pe_checksum(image, checksum_at):
    """The PE header checksum: the file's 16-bit words added with end-around
    carry, the checksum field itself counted as zero, plus the file's length."""
    data = bytearray(image)
    data[checksum_at:checksum_at + 4] = b"\0\0\0\0"
    if len(data) % 2:
        data.append(0)
    total = sum(struct.unpack_from("<%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def main(path):
    with open(path, "rb") as module_file:
        image = bytearray(module_file.read())
    if image[:2] != b"MZ":
        sys.exit("%s: not a PE file" % path)
    headers_at = struct.unpack_from("<I", image, 0x3C)[0]
    if image[headers_at:headers_at + 4] != b"PE\0\0":
        sys.exit("%s: not a PE file" % path)
    section_count, optional_size = struct.unpack_from("<H12xH", image, headers_at + 6)
    checksum_at = headers_at + 24 + 64  # the same offset in PE32 and PE32+ optional headers
    sections_at = headers_at + 24 + optional_size
    for index in range(section_count):
        header_at = sections_at + 40 * index
        if image[header_at:header_at + 8].rstrip(b"\0") != b".rsrc":
            continue
        flags_at = header_at + 36
        flags = struct.unpack_from("<I", image, flags_at)[0]
        if not flags & IMAGE_SCN_MEM_WRITE:
            return
        struct.pack_into("<I", image, flags_at, flags & ~IMAGE_SCN_MEM_WRITE)
        struct.pack_into("<I", image, checksum_at, pe_checksum(image, checksum_at))
        with open(path, "r+b") as module_file:
            module_file.write(image)
        return


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[0])
    main(sys.argv[1])
