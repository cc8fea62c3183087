#!/usr/bin/python3
"""Writes a combined FIDE list of COUNT players for the import benchmark, in
three forms holding the same players: the text layout of players_list_foa.txt
(162 columns, CRLF), its XML form, and a CSV of the table's fields (for the
tools that write a .dbf from a CSV).

Each player is a real line of a published list (a single list of 2012-2016,
else the January 2003 list) with a fresh ID, and rapid and blitz ratings made
from its rating (a third of the players with all three 0, as in today's
list).

usage: make_import_lists.py <source list> <count> <out.txt> <out.xml> <out.csv>
"""
import sys

HEADER = ("ID Number      Name                                                         "
          "Fed Sex Tit  WTit OTit           FOA SRtng SGm SK RRtng RGm Rk BRtng BGm BK "
          "B-day Flag")
FIELDS = ["JUG", "TIT", "FED", "ELO", "PAR", "NAC", "SEX", "ACT", "COD", "WTIT", "OTIT",
          "FOA", "K", "ELO_RAP", "PAR_RAP", "K_RAP", "ELO_BLI", "PAR_BLI", "K_BLI", "FLAG"]
# (GDAL's CSV types, by the field order above.)
CSVT = ["String(61)", "String(5)", "String(4)", "Integer(6)", "Integer(4)", "Integer(6)",
        "String(1)", "String(1)", "Integer(15)", "String(5)", "String(15)", "String(4)",
        "Integer(3)", "Integer(6)", "Integer(4)", "Integer(3)", "Integer(6)", "Integer(4)",
        "Integer(3)", "String(4)"]
TITLES = {"g": "GM", "m": "IM", "f": "FM", "c": "CM", "wg": "WGM", "wm": "WIM", "wf": "WFM",
          "wc": "WCM"}


def real_players(path):
    lines = open(path, "rb").read().decode("latin-1").splitlines()
    out = []
    single = any(l.startswith("ID Number") for l in lines[:3])
    for l in lines:
        if not l.strip()[:1].isdigit():
            continue
        l = l.ljust(132)
        if single:
            out.append(dict(name=l[15:76].strip(), fed=l[76:80].strip(), sex=l[80:84].strip(),
                            tit=l[84:89].strip(), wtit=l[89:94].strip(), otit=l[94:109].strip(),
                            rating=l[109:115].strip(), games=l[115:119].strip(),
                            k=l[119:122].strip(), year=l[122:128].strip(), flag=l[128:132].strip()))
        else:
            flag = l[74:80].strip()
            date = l[64:73].strip()
            year = "19" + date[-2:] if date[-2:].isdigit() else "0000"
            tit = TITLES.get(l[44:47].strip(), "")
            name = "".join(c if c < "\x80" else "?" for c in l[10:43].strip())
            out.append(dict(name=name, fed=l[48:52].strip(), sex="F" if "w" in flag else "M",
                            tit="" if tit.startswith("W") else tit,
                            wtit=tit if tit.startswith("W") else "", otit="",
                            rating=l[53:58].strip(), games=l[58:63].strip(), k="20",
                            year=year, flag=flag.replace("w", "")))
    return out


def xml_text(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("'", "&apos;"))


def main():
    source, count = sys.argv[1], int(sys.argv[2])
    txt, xml, csv = (open(p, "w", newline="") for p in sys.argv[3:6])
    base = real_players(source)
    txt.write(HEADER + "\r\n")
    xml.write("<playerslist>\n")
    csv.write(",".join(FIELDS) + "\n")
    with open(sys.argv[5] + "t", "w") as t:  # players.csvt beside players.csv
        t.write(",".join(CSVT) + "\n")
    for i in range(count):
        p = base[i % len(base)]
        fid = str(10000000 + i)
        r = int(p["rating"] or 0)
        zero = i % 3 == 2
        sr, sg, sk = ("0", "0", "0") if zero else (p["rating"], p["games"] or "0", p["k"] or "20")
        rr, rg, rk = ("0", "0", "0") if zero else (str(max(1000, r - 40 + i % 81)), str(i % 13), "20")
        br, bg, bk = ("0", "0", "0") if zero else (str(max(1000, r - 60 + i % 121)), str(i % 7), "20")
        year = p["year"] if p["year"].strip("0") else ""
        txt.write("%-15s%-61s%-4s%-4s%-5s%-5s%-15s%-4s%-6s%-4s%-3s%-6s%-4s%-3s%-6s%-4s%-3s%-6s%-4s\r\n"
                  % (fid, p["name"], p["fed"], p["sex"], p["tit"], p["wtit"], p["otit"], "",
                     sr, sg, sk, rr, rg, rk, br, bg, bk, year or "0000", p["flag"]))
        values = [fid, p["name"], p["fed"], p["sex"], p["tit"], p["wtit"], p["otit"], "", sr, sg, sk,
                  rr, rg, rk, br, bg, bk, year, p["flag"]]
        tags = ["fideid", "name", "country", "sex", "title", "w_title", "o_title", "foa_title",
                "rating", "games", "k", "rapid_rating", "rapid_games", "rapid_k", "blitz_rating",
                "blitz_games", "blitz_k", "birthday", "flag"]
        xml.write("<player>" + "".join("<%s>%s</%s>" % (t, xml_text(v), t)
                                       for t, v in zip(tags, values)) + "</player>\n")
        act = "F" if "i" in p["flag"] else "T"
        row = [p["name"], p["tit"], p["fed"], sr, sg, year, p["sex"], act, fid, p["wtit"],
               p["otit"], "", sk, rr, rg, rk, br, bg, bk, p["flag"]]
        csv.write(",".join('"%s"' % v.replace('"', '""') if ("," in v or '"' in v) else v
                           for v in row) + "\n")
    xml.write("</playerslist>\n")


if __name__ == "__main__":
    main()
