#!/usr/bin/python3
"""Reads tables written by tabrin-sample with dbfread, an independent .dbf
reader, and compares every value with what the generator says it wrote.

usage: check_with_dbfread.py <tabrin-sample binary> <scratch directory>
"""
import datetime
import os
import subprocess
import sys

from dbfread import DBF

EXPECTED_FIELDS = [
    ("JUG", "C", 32), ("TIT", "C", 3), ("FED", "C", 3), ("ELO", "N", 4),
    ("PAR", "N", 3), ("NAC", "N", 4), ("SEX", "C", 1), ("ACT", "L", 1),
    ("FEC", "D", 8), ("COD", "N", 8), ("CLUB", "C", 24),
]
COUNT = 20000
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def generate(binary, path, count, seed, dump=0):
    cmd = [binary, path, str(count), "--seed", str(seed)]
    if dump:
        cmd += ["--dump", str(dump)]
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout


def expected_value(ftype, text):
    if ftype == "C":
        return text.decode("cp437")
    if ftype == "N":
        return int(text) if text else None
    if ftype == "L":
        return {b"T": True, b"F": False}[text]
    if ftype == "D":
        if not text:
            return None
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8]))
    raise AssertionError(ftype)


def main():
    binary, scratch = sys.argv[1], sys.argv[2]
    os.makedirs(scratch, exist_ok=True)
    path = os.path.join(scratch, "SAMPLE.dbf")
    dump = generate(binary, path, COUNT, 7, dump=COUNT)
    lines = dump.split(b"\n")[:-1]
    check(len(lines) == COUNT, "dump has %d lines" % len(lines))

    table = DBF(path, encoding="cp437", char_decode_errors="strict", load=True)
    check(table.header.numrecords == COUNT, "header count %d" % table.header.numrecords)
    layout = [(f.name, f.type, f.length) for f in table.fields]
    check(layout == EXPECTED_FIELDS, "field layout %r" % layout)
    reclen = 1 + sum(width for _, _, width in EXPECTED_FIELDS)
    check(table.header.recordlen == reclen, "record length %d" % table.header.recordlen)
    data = open(path, "rb").read()
    check(len(data) == table.header.headerlen + COUNT * reclen + 1, "file size %d" % len(data))
    check(data[-1:] == b"\x1a", "no end-of-file byte")
    # The year byte counts years since 1900: 126 for 2026 (dbfread reads 26
    # as 2026 too, but dBase readers take it as 1926).
    check(data[1:4] == bytes([126, 1, 1]), "date of last update bytes %r" % data[1:4])
    check(table.date == datetime.date(2026, 1, 1), "date of last update %r" % table.date)

    live, deleted = iter(table.records), iter(table.deleted)
    names = []
    n_deleted = 0
    for line in lines:
        parts = line.split(b"|")
        recno, flag, values = int(parts[0]), parts[1], parts[2:]
        is_deleted = flag == b"*"
        n_deleted += is_deleted
        record = next(deleted if is_deleted else live)
        want = [expected_value(t, v) for (_, t, _), v in zip(EXPECTED_FIELDS, values)]
        got = list(record.values())
        if got != want:
            failures.append("record %d: dbfread %r, generator %r" % (recno, got, want))
            if len(failures) > 10:
                break
        names.append(values[0])
    check(next(live, None) is None and next(deleted, None) is None, "records left over")

    # The shape the lookup program is exercised with.
    accented = [n for n in names if any(b > 0x7F for b in n)]
    check(0.01 * COUNT <= len(accented) <= 0.15 * COUNT, "%d accented names" % len(accented))
    for byte in (0x82, 0xA0, 0x94, 0x81, 0xA4, 0xA5):
        check(any(byte in n for n in names), "no name with byte 0x%02X" % byte)
    check(0.003 * COUNT <= n_deleted <= 0.03 * COUNT, "%d deleted" % n_deleted)
    check(any(n[:1].islower() for n in names), "no name starting in lower case")
    check(any(n == n.lower() for n in names), "no all-lower-case name")
    check(len(set(names)) < len(names), "no duplicate names")
    check(all(b", " in n for n in names), "a name not in 'Surname, Given' form")
    upper = [n.upper() for n in names]
    check(upper != sorted(upper), "names already in order")
    check(len({v.split(b"|")[4] for v in lines}) > 30, "too few federations")

    # Deterministic per seed; a different seed gives a different list.
    again = os.path.join(scratch, "AGAIN.dbf")
    generate(binary, again, COUNT, 7)
    check(open(again, "rb").read() == data, "same seed, different bytes")
    generate(binary, again, COUNT, 8)
    check(open(again, "rb").read() != data, "seed ignored")

    empty = os.path.join(scratch, "EMPTY.dbf")
    generate(binary, empty, 0, 1)
    check(len(list(DBF(empty, encoding="cp437"))) == 0, "empty table not empty")

    for arg in ("--help", "-h"):
        answer = subprocess.run([binary, arg], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(answer.returncode == 0 and answer.stderr == b"", "%s: status %d" % (arg, answer.returncode))
        check(answer.stdout.startswith(b"usage: tabrin-sample <path> <count>"), "%s: no usage" % arg)
        check(b"--seed" in answer.stdout and b"--dump" in answer.stdout, "%s: options missing" % arg)

    bad = subprocess.run([binary, path, "12x"], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    check(bad.returncode == 2, "bad count accepted")

    if failures:
        print("\n".join(failures))
        return 1
    print("dbfread agrees with the generator on %d records" % COUNT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
