#!/usr/bin/env python3
"""Word boxes against another reader's: each fixture in DATA_DIR/boxes is
made a PDF with ps2pdf, and quillon's -tsv and -json of the PostScript and
of the PDF are held against pdftotext -tsv of that PDF. Every word lies
within 1 pt of the other reader's along its line, and within a quarter of
its height across it. The words of -tsv and -json, in order, are those of
the plain text in either character set, and every JSON line parses.

Usage: boxes_test.py QUILLON DATA_DIR. Exits 77 (skipped) without
pdftotext or ps2pdf."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ALONG, ACROSS = 1.0, 0.25  # points; share of the height


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise SystemExit(f"{args} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
    return r.stdout


def tsv_words(out, encoding):
    """Level 5 rows by page: (text, left, top, right, bottom)."""
    lines = out.decode(encoding).split("\n")
    header = lines[0].split("\t")
    assert header[:12] == ["level", "page_num", "par_num", "block_num", "line_num", "word_num",
                           "left", "top", "width", "height", "conf", "text"], header
    pages = {}
    for row in lines[1:]:
        if not row:
            continue
        f = row.split("\t")
        assert len(f) == 12, row
        level, page = int(f[0]), int(f[1])
        left, top, width, height = map(float, f[6:10])
        if level == 1:
            pages.setdefault(page, [])
        if level == 5:
            assert f[10] == "100", row
            pages.setdefault(page, []).append((f[11], left, top, left + width, top + height))
        elif level in (1, 2, 3, 4):
            assert f[10] == "-1" and f[11] in ("", "###PAGE###", "###FLOW###", "###LINE###"), row
    return pages


def plain_words(out, encoding):
    return [p.split() for p in out.decode(encoding).split("\f")][: out.count(b"\f")]


def check(name, source, quillon, theirs, problems):
    where = f"{name} ({os.path.basename(source)})"
    # The words of each form are the plain text's, in order, in both
    # character sets.
    for charset, encoding in (("-latin1", "latin-1"), ("-utf8", "utf-8")):
        plain = plain_words(run([quillon, charset, source]), encoding)
        boxed = tsv_words(run([quillon, charset, "-tsv", source]), encoding)
        got = [[w[0] for w in boxed.get(p + 1, [])] for p in range(len(plain))]
        if got != plain or len(boxed) != len(plain):
            problems.append(f"{where} {charset}: -tsv words {got} are not the text's {plain}")
    plain = plain_words(run([quillon, "-utf8", source]), "utf-8")
    pages = []
    for line in run([quillon, "-json", source]).decode("utf-8").split("\n"):
        if line:
            pages.append(json.loads(line))
    got = [[w["text"] for l in p["lines"] for w in l["words"]] for p in pages]
    if got != plain:
        problems.append(f"{where}: -json words {got} are not the text's {plain}")
    # Each word against the other reader's word of the same text, nearest.
    for page in pages:
        others = list(theirs.get(page["page"], []))
        for line in page["lines"]:
            level = line["direction"] in (0, 180)
            for w in line["words"]:
                left, top, right, bottom = w["box"]
                same = [o for o in others if o[0] == w["text"]]
                if not same:
                    problems.append(f"{where} p{page['page']}: '{w['text']}' has no match")
                    continue
                o = min(same, key=lambda o: abs(o[1] - left) + abs(o[2] - top))
                others.remove(o)
                d = [abs(left - o[1]), abs(top - o[2]), abs(right - o[3]), abs(bottom - o[4])]
                if level:
                    ok = max(d[0], d[2]) <= ALONG and max(d[1], d[3]) <= ACROSS * (o[4] - o[2])
                else:
                    ok = max(d[1], d[3]) <= ALONG and max(d[0], d[2]) <= ACROSS * (o[3] - o[1])
                if not ok:
                    problems.append(f"{where} p{page['page']}: '{w['text']}' at "
                                    f"{[left, top, right, bottom]}, theirs {list(o[1:])}")


def main():
    quillon, data = sys.argv[1], sys.argv[2]
    for tool in ("pdftotext", "ps2pdf"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    problems = []
    fixtures = sorted(f for f in os.listdir(os.path.join(data, "boxes")) if f.endswith(".ps"))
    with tempfile.TemporaryDirectory() as tmp:
        for f in fixtures:
            ps = os.path.join(data, "boxes", f)
            pdf = os.path.join(tmp, f[:-3] + ".pdf")
            # The page as painted: not turned to the way most of its text reads.
            run(["ps2pdf", "-dAutoRotatePages=/None", ps, pdf])
            theirs = tsv_words(run(["pdftotext", "-tsv", pdf, "-"]), "utf-8")
            for source in (ps, pdf):
                check(f, source, quillon, theirs, problems)
    for p in problems:
        print(p)
    print(f"{len(fixtures)} fixtures, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
