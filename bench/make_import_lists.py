#!/usr/bin/python3
"""Writes a combined FIDE list of COUNT players for the import benchmark, in
three forms holding the same players: the text layout of players_list_foa.txt
(162 columns, CRLF, its header line), its XML form, and a CSV of the table's
fields in the table's order (for the tools that write a .dbf from a CSV).
The XML has each element on a line of its own: FIDE's 856 MB for 1.93
million players (443 bytes a player) is what that layout gives.

Each player is a real line of one of the published lists given (the layouts
of 2001, 2001 with birthday and sex, 2002-2004, and the single lists of
2012-2016; the layout of each file is recognised from its header), its name,
federation, titles, rating, games, birth year and flag re-laid into the
combined layout with a fresh ID. The list's own rating goes to its own kind
(standard, rapid or blitz, from the file name); the other two are made from it
for some players and 0 for the rest, and about half of the players have all
three 0, as in today's list. Names are written in ASCII, as FIDE writes them
(a letter's accent dropped). The same arguments give the same bytes.

usage: make_import_lists.py <count> <out.txt> <out.xml> <out.csv> <list...>
"""
import sys
import unicodedata

HEADER = ("ID Number      Name                                                         "
          "Fed Sex Tit  WTit OTit           FOA SRtng SGm SK RRtng RGm Rk BRtng BGm BK "
          "B-day Flag")
# The table tabrin-import writes from this layout, field by field.
CSV_FIELDS = ["JUG", "TIT", "FED", "ELO", "PAR", "NAC", "SEX", "ACT", "COD", "WTIT", "OTIT",
              "FOA", "K", "ELO_RAP", "PAR_RAP", "K_RAP", "ELO_BLI", "PAR_BLI", "K_BLI", "FLAG"]
XML_TAGS = ["fideid", "name", "country", "sex", "title", "w_title", "o_title", "foa_title",
            "rating", "games", "k", "rapid_rating", "rapid_games", "rapid_k", "blitz_rating",
            "blitz_games", "blitz_k", "birthday", "flag"]
OLD_TITLES = {"g": "GM", "m": "IM", "f": "FM", "c": "CM", "wg": "WGM", "wm": "WIM",
              "wf": "WFM", "wc": "WCM"}

# Column spans [start, end) of the older layouts, measured on the real files.
OLD_2001 = dict(name=(12, 45), tit=(45, 51), fed=(51, 56), rating=(56, 64), games=(64, 69),
                flag=(69, 80))
OLD_2001_BIRTHDAY = dict(name=(12, 45), tit=(45, 51), fed=(51, 56), rating=(56, 65),
                         games=(65, 71), birthday=(71, 82), sex=(82, 84), flag=(84, 92))
OLD_2002 = dict(name=(10, 44), tit=(44, 48), fed=(48, 53), rating=(53, 58), games=(58, 63),
                birthday=(64, 74), flag=(74, 82))
SINGLE = dict(name=(15, 76), fed=(76, 80), sex=(80, 84), tit=(84, 89), wtit=(89, 94),
              otit=(94, 109), rating=(109, 115), games=(115, 119), k=(119, 122),
              year=(122, 128), flag=(128, 132))


def ascii_name(text):
    return "".join(c for c in unicodedata.normalize("NFKD", text) if " " <= c < "\x7f")


def layout_of(lines):
    for line in lines[:3]:
        if line.startswith("ID Number"):
            return SINGLE
        if "ID_NUMBER" in line:
            if "SEX" in line:
                return OLD_2001_BIRTHDAY
            return OLD_2002 if "BIRTHDAY" in line else OLD_2001
    raise SystemExit("make_import_lists.py: no layout known for this list")


def real_players(path):
    """The players of one list, each a dict of the combined layout's values."""
    # The old lists are mostly code page 850; a stray ISO 8859-1 letter reads
    # as some other letter, which is as good for a benchmark.
    lines = open(path, "rb").read().decode("cp850").splitlines()
    layout = layout_of(lines)
    lower = path.lower()
    kind = "rapid" if "rapid" in lower else "blitz" if "blitz" in lower else "standard"
    out = []
    for line in lines:
        words = line.split(None, 1)
        if not words or not words[0].isdigit():
            continue
        line = line.ljust(140)

        def col(key):
            a, b = layout[key]
            return line[a:b].strip()

        p = dict(name=ascii_name(col("name")), fed=col("fed"), rating=col("rating"),
                 games=col("games"), flag=col("flag"), kind=kind)
        if layout is SINGLE:
            p.update(sex=col("sex"), tit=col("tit"), wtit=col("wtit"), otit=col("otit"),
                     k=col("k"), year=col("year"))
        else:
            title = OLD_TITLES.get(col("tit"), "")
            date = col("birthday") if "birthday" in layout else ""
            year = date[-4:] if len(date) == 10 else "19" + date[-2:] if len(date) == 8 else ""
            sex = col("sex") if "sex" in layout else ("F" if "w" in p["flag"] else "M")
            p.update(sex=sex, tit=title, wtit=title if title.startswith("W") else "", otit="",
                     k="20" if p["rating"] else "", year=year if year.isdigit() else "")
        out.append(p)
    return out


def xml_text(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("'", "&apos;"))


def csv_value(v):
    return '"%s"' % v.replace('"', '""') if ("," in v or '"' in v) else v


def ratings(p, i):
    """(standard, rapid, blitz), each (rating, games, K) as text."""
    zero = ("0", "0", "0")
    if i % 20 < 11 or not p["rating"]:
        return zero, zero, zero
    own = (p["rating"], p["games"] or "0", p["k"] or "20")
    r = int(p["rating"])
    made = [(str(max(1000, r - 40 + i % 81)), str(i % 13), "20") if i % 3 else zero,
            (str(max(1000, r - 60 + i % 121)), str(i % 7), "20") if i % 4 else zero]
    if p["kind"] == "rapid":
        return made[0], own, made[1]
    if p["kind"] == "blitz":
        return made[0], made[1], own
    return own, made[0], made[1]


def main():
    count = int(sys.argv[1])
    base = []
    for path in sys.argv[5:]:
        base += real_players(path)
    if not base:
        raise SystemExit("make_import_lists.py: no players in the lists given")
    # A stride through all the lists' players, so that neighbours come from
    # different lists and the names are not in order.
    stride = 7919
    while len(base) % stride == 0:
        stride += 2
    txt, xml, csv = (open(p, "w", newline="", encoding="ascii") for p in sys.argv[2:5])
    txt.write(HEADER + "\r\n")
    xml.write("<playerslist>\n")
    csv.write(",".join(CSV_FIELDS) + "\n")
    for i in range(count):
        p = base[(i * stride) % len(base)]
        fid = str(10000000 + i)
        (sr, sg, sk), (rr, rg, rk), (br, bg, bk) = ratings(p, i)
        year = p["year"] if p["year"].strip("0") else ""
        txt.write("%-15s%-61s%-4s%-4s%-5s%-5s%-15s%-4s%-6s%-4s%-3s%-6s%-4s%-3s%-6s%-4s%-3s%-6s%-4s\r\n"
                  % (fid, p["name"], p["fed"], p["sex"], p["tit"], p["wtit"], p["otit"], "",
                     sr, sg, sk, rr, rg, rk, br, bg, bk, year or "0000", p["flag"]))
        values = [fid, p["name"], p["fed"], p["sex"], p["tit"], p["wtit"], p["otit"], "", sr, sg,
                  sk, rr, rg, rk, br, bg, bk, year, p["flag"]]
        xml.write("<player>\n" + "".join("<%s>%s</%s>\n" % (t, xml_text(v), t)
                                         for t, v in zip(XML_TAGS, values)) + "</player>\n")
        act = "F" if "i" in p["flag"] else "T"
        row = [p["name"], p["tit"], p["fed"], sr, sg, year, p["sex"], act, fid, p["wtit"],
               p["otit"], "", sk, rr, rg, rk, br, bg, bk, p["flag"]]
        csv.write(",".join(csv_value(v) for v in row) + "\n")
    xml.write("</playerslist>\n")


if __name__ == "__main__":
    main()
