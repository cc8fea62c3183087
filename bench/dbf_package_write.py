#!/usr/bin/python3
"""Writes the table of the import benchmark's CSV with the python3-dbf
package (Debian's python3-dbf): what a user might script instead. The fields
and widths are those of the table tabrin-import wrote (read from its header),
so the table written has the same record length and count.

usage: dbf_package_write.py <players.csv> <tabrin-import's table> <out.dbf>
"""
import csv
import struct
import sys

import dbf


def fields_of(path):
    """[(name, type, length)] from a dBase III header."""
    with open(path, "rb") as f:
        head = f.read(32)
        header_length = struct.unpack_from("<H", head, 8)[0]
        rest = f.read(header_length - 32)
    out = []
    for at in range(0, len(rest) - 1, 32):
        d = rest[at:at + 32]
        if d[0] == 0x0D:
            break
        out.append((d[:11].split(b"\0")[0].decode("ascii"), chr(d[11]), d[16]))
    return out


def main():
    source, model, out = sys.argv[1:4]
    fields = fields_of(model)
    spec = "; ".join("%s L" % n if t == "L" else "%s %s(%d,0)" % (n, t, w) if t == "N"
                     else "%s %s(%d)" % (n, t, w) for n, t, w in fields)
    table = dbf.Table(out, spec, codepage="cp850", dbf_type="db3")
    table.open(mode=dbf.READ_WRITE)
    kinds = [t for _, t, _ in fields]
    with open(source, newline="", encoding="ascii") as f:
        rows = csv.reader(f)
        if next(rows) != [n for n, _, _ in fields]:
            sys.exit("dbf_package_write.py: the CSV's fields are not the table's")
        for row in rows:
            table.append(tuple((int(v) if v else None) if k == "N" else (v == "T") if k == "L"
                               else v for k, v in zip(kinds, row)))
    table.close()


if __name__ == "__main__":
    main()
