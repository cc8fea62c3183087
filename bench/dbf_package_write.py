#!/usr/bin/python3
"""Writes the table of the import benchmark's CSV with the python3-dbf
package (Debian's python3-dbf), the same fields and widths as tabrin-import:
what a user might script instead.

usage: dbf_package_write.py <players.csv> <out.dbf> <count>
(reads the first <count> players)
"""
import csv
import itertools
import sys

import dbf

SPEC = ("JUG C(61); TIT C(5); FED C(4); ELO N(6,0); PAR N(4,0); NAC N(6,0); SEX C(1); "
        "ACT L; COD N(15,0); WTIT C(5); OTIT C(15); FOA C(4); K N(3,0); ELO_RAP N(6,0); "
        "PAR_RAP N(4,0); K_RAP N(3,0); ELO_BLI N(6,0); PAR_BLI N(4,0); K_BLI N(3,0); FLAG C(4)")
NUMERIC = {3, 4, 5, 8, 12, 13, 14, 15, 16, 17, 18}


def main():
    source, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    table = dbf.Table(out, SPEC, codepage="cp850", dbf_type="db3")
    table.open(mode=dbf.READ_WRITE)
    with open(source, newline="") as f:
        rows = csv.reader(f)
        next(rows)
        for row in itertools.islice(rows, count):
            values = []
            for i, v in enumerate(row):
                if i in NUMERIC:
                    values.append(int(v) if v else None)
                elif i == 7:
                    values.append(v == "T")
                else:
                    values.append(v)
            table.append(tuple(values))
    table.close()


if __name__ == "__main__":
    main()
