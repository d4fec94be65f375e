#!/usr/bin/env python3
"""Writes data/recdefs.bin, the record definition pages that new old-format
workspaces copy (found under the logical name RECDEFS).

Page 1: kind 1, the number of record types, the number of definition pages,
then per type its field count, definition page (1 = the first page after
this one) and offset. Each definition page: kind 4, then definitions, none
crossing a page: record length, first and last field number, and per field
number its offset in the record data, kind (1 integer, 2 real, 3 block) and
length; numbers a type does not use have kind 0.

Run from the repository's top folder after changing the table.
"""
import struct
import sys

INT, REAL, BLOCK = 1, 2, 3

# type: (record length, first field, last field, {field: (offset, kind, length)})
TYPES = {
    1: (12, 1, 1, {1: (0, BLOCK, 12)}),                                   # chain head
    2: (38, 2, 4, {2: (0, BLOCK, 6), 3: (6, BLOCK, 28), 4: (34, BLOCK, 4)}),  # text
    3: (28, 1, 1, {1: (0, BLOCK, 28)}),                                   # straight line
    4: (40, 1, 1, {1: (0, BLOCK, 40)}),                                   # arc
    5: (56, 6, 12, {6: (0, BLOCK, 18), 8: (18, BLOCK, 24), 9: (42, BLOCK, 10),
                    10: (52, INT, 2), 12: (54, INT, 2)}),                # section
    6: (230, 6, 12, {6: (0, BLOCK, 18), 7: (18, BLOCK, 176), 8: (194, BLOCK, 24),
                     9: (218, BLOCK, 10), 12: (228, INT, 2)}),           # included design
    7: (4, 20, 21, {20: (0, INT, 2), 21: (2, INT, 2)}),                   # workspace definition
    8: (26, 22, 30, {22: (0, BLOCK, 8), 23: (8, BLOCK, 4), 24: (12, INT, 2), 25: (14, INT, 2),
                     27: (16, REAL, 4), 28: (20, INT, 2), 29: (22, INT, 2),
                     30: (24, INT, 2)}),                                  # variable
    9: (24, 15, 15, {15: (0, BLOCK, 24)}),                                # arrow
    14: (2, 20, 20, {20: (0, INT, 2)}),                                   # text-value definition
    15: (50, 40, 41, {40: (0, INT, 2), 41: (2, BLOCK, 48)}),              # text chunk
    16: (28, 18, 18, {18: (0, BLOCK, 28)}),                               # mask
    17: (22, 19, 19, {19: (0, BLOCK, 22)}),                               # construction line
}
for dim in range(10, 14):                                                 # dimensions
    TYPES[dim] = (82, 3, 17, {3: (0, BLOCK, 28), 4: (28, BLOCK, 4), 16: (32, BLOCK, 10),
                              17: (42, BLOCK, 40)})

PAGE = 256


def definition(t):
    length, first, last, fields = TYPES[t]
    out = struct.pack(">hhh", length, first, last)
    for f in range(first, last + 1):
        out += struct.pack(">hhh", *fields.get(f, (0, 0, 0)))
    return out


def main(path):
    ntypes = max(TYPES)
    pages = [bytearray(PAGE)]
    entries = []
    at = 2
    for t in range(1, ntypes + 1):
        if t not in TYPES:
            entries.append((0, 0, 0))
            continue
        d = definition(t)
        if at + len(d) > PAGE:
            pages.append(bytearray(PAGE))
            at = 2
        page = pages[-1]
        page[at:at + len(d)] = d
        count = TYPES[t][2] - TYPES[t][1] + 1
        entries.append((count, len(pages), at))
        at += len(d)
    for p in pages:
        p[0:2] = struct.pack(">h", 4)
    head = bytearray(PAGE)
    head[0:6] = struct.pack(">hhh", 1, ntypes, len(pages))
    for i, e in enumerate(entries):
        head[6 + 6 * i:12 + 6 * i] = struct.pack(">hhh", *e)
    with open(path, "wb") as f:
        f.write(bytes(head))
        for p in pages:
            f.write(bytes(p))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/recdefs.bin")
