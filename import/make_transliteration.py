#!/usr/bin/python3
"""Writes import/transliteration_table.inc: the stand-in of each Latin letter
that code page 850 lacks (U+0100-U+024F, U+1E00-U+1EFF), from Python's own
Unicode database.

The stand-in is the letter's base: its canonical decomposition less the
combining marks (Ș -> S, ő -> o, ǽ -> æ); where it has none, the
compatibility decomposition (ǆ -> dž -> dz, ŉ -> 'n); where that has none
either, the letter its name is built on ("LATIN CAPITAL LETTER L WITH
STROKE" -> L, "LATIN SMALL LIGATURE OE" -> oe). A letter whose base is still
not in code page 850 gets no stand-in (it is written as "?" and counted).

Run from the top of the source tree: python3 import/make_transliteration.py
"""
import re
import unicodedata

CP850 = bytes(range(0x80, 0x100)).decode('cp850')


def byte_of(ch):
    if ord(ch) < 0x80:
        return ch.encode()
    if ch in CP850:
        return bytes([0x80 + CP850.index(ch)])
    return None


def from_name(ch):
    m = re.match(r'LATIN (SMALL|CAPITAL) (LETTER|LIGATURE) ([A-Z]+)\b', unicodedata.name(ch, ''))
    if not m or len(m.group(3)) > 2:
        return None
    base = m.group(3)
    return base.lower() if m.group(1) == 'SMALL' else base


def stand_in(ch):
    for form in ('NFD', 'NFKD'):
        parts = [c for c in unicodedata.normalize(form, ch) if not unicodedata.combining(c)]
        if parts and ''.join(parts) != ch:
            out = b''
            for c in parts:
                b = byte_of(c)
                if b is None:
                    inner = from_name(c)
                    b = inner.encode() if inner else None
                if b is None:
                    break
                out += b
            else:
                return out
    base = from_name(ch)
    return base.encode() if base else None


def c_string(b):
    return '"' + ''.join(chr(x) if 0x20 <= x < 0x7F and chr(x) not in '"\\' else '\\x%02X' % x
                         for x in b) + '"'


rows = []
for cp in list(range(0x100, 0x250)) + list(range(0x1E00, 0x1F00)):
    ch = chr(cp)
    if unicodedata.category(ch)[0] != 'L' or byte_of(ch) is not None:
        continue
    s = stand_in(ch)
    if s and len(s) <= 3:
        rows.append('    {0x%04X, %s},  // %s' % (cp, c_string(s), unicodedata.name(ch)))
with open('import/transliteration_table.inc', 'w') as f:
    f.write('// Written by import/make_transliteration.py; do not edit.\n')
    f.write('\n'.join(rows) + '\n')
print(len(rows), 'letters')
