#!/usr/bin/python3
"""Imports a real FIDE list with tabrin-import and reads the table back with
dbfread, an independent .dbf reader: every player of the list, in the list's
order, with every field, compared with the list's own line read here at the
columns measured on these files.

usage: check_import_with_dbfread.py <tabrin-import> <list> <scratch directory>

Exits 77 (skipped) when the list is not there: a fresh clone has only the
committed January 2003 list.
"""
import datetime
import os
import shutil
import subprocess
import sys

from dbfread import DBF

# Columns [start, end) of each list, measured on the real files (the spans of
# the non-blank columns over every player line), with how a value is read.
# "date2" is dd.mm.yy (19yy), "date4" dd.mm.yyyy; "year" a birth year where
# 0000 is unknown.
LAYOUTS = {
    "JAN01FRL.TXT": [("COD", 0, 10, "int"), ("JUG", 12, 44, "name"), ("TIT", 45, 50, "text"),
                     ("FED", 51, 55, "text"), ("ELO", 56, 63, "int"), ("PAR", 63, 68, "int"),
                     ("FLAG", 69, 75, "text")],
    "OCT01FRL.TXT": [("COD", 0, 11, "int"), ("JUG", 12, 44, "name"), ("TIT", 45, 50, "text"),
                     ("FED", 51, 55, "text"), ("ELO", 56, 64, "int"), ("PAR", 64, 70, "int"),
                     ("FEC", 71, 81, "date4"), ("SEX", 82, 83, "text"),
                     ("FLAG", 84, 90, "text")],
    "jan03frl.txt": [("COD", 0, 9, "int"), ("JUG", 10, 43, "name"), ("TIT", 44, 47, "text"),
                     ("FED", 48, 52, "text"), ("ELO", 53, 58, "int"), ("PAR", 58, 63, "int"),
                     ("FEC", 64, 73, "date2"), ("FLAG", 74, 80, "text")],
}
SINGLE_2012 = [("COD", 0, 15, "int"), ("JUG", 15, 76, "name"), ("FED", 76, 80, "text"),
               ("SEX", 80, 84, "text"), ("TIT", 84, 89, "text"), ("WTIT", 89, 94, "text"),
               ("OTIT", 94, 109, "text"), ("ELO", 109, 115, "int"), ("PAR", 115, 119, "int"),
               ("K", 119, 122, "int"), ("NAC", 122, 128, "year"), ("FLAG", 128, 132, "text")]
LAYOUTS["rapid_feb14frl.txt"] = SINGLE_2012
LAYOUTS["blitz_jan13frl.txt"] = SINGLE_2012

failures = []


def fail(what):
    failures.append(what)


def date_of(text, digits):
    if text.strip(" .0") == "":
        return None
    try:
        d, m, y = text.split(".")
        year = int(y) + (1900 if digits == 2 else 0)
        return datetime.date(year, int(m), int(d))
    except ValueError:
        return None


def name_matches(raw, written):
    """The list's bytes against the name as written: each byte above 0x7F
    may be read as code page 850 or as ISO 8859-1 (the old lists mix them)."""
    if len(raw) != len(written):
        return False
    for byte, char in zip(raw, written):
        if byte < 0x80:
            if chr(byte) != char:
                return False
        elif char not in (bytes([byte]).decode("cp850"), bytes([byte]).decode("latin-1")):
            return False
    return True


def expected_record(line, layout):
    out = {}
    for field, start, end, kind in layout:
        text = line[start:end].decode("latin-1").strip()
        if kind == "int":
            out[field] = int(text) if text else None
        elif kind == "name":
            out[field] = line[start:end].strip(b" ")
        elif kind == "date2":
            out[field] = date_of(text, 2)
        elif kind == "date4":
            out[field] = date_of(text, 4)
        elif kind == "year":
            out[field] = int(text) if text.strip("0") else None
        else:
            out[field] = text
    flag = out.get("FLAG", "")
    if "SEX" not in out:
        out["SEX"] = "F" if "w" in flag else "M"
    out["ACT"] = "i" not in flag
    if "NAC" not in out and "FEC" in out:
        out["NAC"] = out["FEC"].year if out["FEC"] else None
    return out


def main():
    binary, list_path, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.path.exists(list_path):
        print("skipped: %s is not here (only a machine with FIDE's lists has it)" % list_path)
        return 77
    layout = LAYOUTS[os.path.basename(list_path)]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    ran = subprocess.run([binary, list_path, scratch], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    print(ran.stdout.decode("latin-1").strip())
    if ran.returncode != 0:
        print("FAIL: tabrin-import ended with %d: %s" % (ran.returncode, ran.stderr.decode("latin-1")))
        return 1

    path = os.path.join(scratch, "FIDEEN03.dbf")
    with open(path, "rb") as f:
        header = f.read(32)
    if header[0] != 0x03 or header[29] != 0x02:
        fail("version 0x%02x, language driver 0x%02x" % (header[0], header[29]))
    table = DBF(path, encoding="cp850", char_decode_errors="strict", load=False)
    names = [f.name for f in table.fields]
    covered = {field for field, _, _, _ in layout} | {"SEX", "ACT"}
    if "FEC" in covered:
        covered.add("NAC")
    if set(names) != covered:
        fail("fields %s, the list has %s" % (sorted(names), sorted(covered)))

    lines = [l.rstrip(b"\r") for l in open(list_path, "rb").read().split(b"\n")]
    players = [l for l in lines if l.strip()[:1].isdigit()]
    count = 0
    for record, line in zip(table, players):
        count += 1
        want = expected_record(line, layout)
        for field in names:
            got = record[field]
            expected = want.get(field)
            if field == "JUG":
                ok = name_matches(expected, got)
            else:
                ok = got == expected or (expected == "" and got is None)
            if not ok and len(failures) < 20:
                fail("record %d (%r) %s: %r, the list has %r" % (count, line[:40], field, got,
                                                                expected))
    if count != len(players) or table.header.numrecords != len(players):
        fail("%d records, the list has %d players" % (table.header.numrecords, len(players)))
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print("%d players read back with dbfread, every field as the list has it" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
