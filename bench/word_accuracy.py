#!/usr/bin/env python3
"""Word-sequence accuracy on real documents made here from Debian packages.

Each document comes with the text its own producer says it holds: groff's
intermediate output of the same run (groff -Z, turned into PostScript or
PDF by groff's own postprocessor), or for LaTeX the paragraphs below that
its source is written from. Every converter's text and the truth are
normalised alike, and the measure is 1 - word edit distance / the longer
length. Needs groff, poppler-utils, ghostscript and texlive-latex-base.

A second table reads PDFs made here, each with the text of its source, by
quillon, pdftotext and mutool draw -F txt on the same file: XeLaTeX and
LuaLaTeX in an OpenType font (TeX Gyre Pagella with small capitals,
ligatures and old-style figures), pdfLaTeX in Type 1 (lmodern) and in
Type 3 bitmaps (an empty font map leaves every font to METAFONT), groff's
gropdf, cairo through pango-view in TrueType fonts (Latin, Hebrew and
Arabic, CJK), a scanned page written here (a picture, an invisible text
layer, a stroked and a visible line) and an encrypted copy of the Type 1
one, read with its user password (-upw user, mutool's -p user). Words
set in small capitals compare without case, since a PDF may map those
glyphs to capitals. The PDFs also need, none of them for the tests:
  apt-get install texlive-xetex texlive-luatex lmodern fonts-texgyre \
    pango1.0-tools fonts-dejavu-core fonts-droid-fallback qpdf mupdf-tools
A document whose producer is missing is skipped with a note; a reader
that is missing leaves its column empty.

Usage: bench/word_accuracy.py [build-dir] [--keep DIR] [--only ps|pdf]
(--keep leaves every document, its truth and each reader's text in DIR)
"""
import os
import re
import shutil
import string
import subprocess
import sys
import tempfile
import unicodedata

SRC = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
GROFF_FONTS = '/usr/share/groff/current/font'

# ---------------------------------------------------------------- truth: groff -Z

# groff's names of special characters, as text.
GROFF_NAMES = {
    'hy': '-', '\\-': '-', 'mi': '-', 'en': '\u2013', 'em': '\u2014', 'lq': '\u201c',
    'rq': '\u201d', 'oq': '\u2018', 'cq': '\u2019', 'aq': "'", 'dq': '"', 'bu': '\u2022',
    'ti': '~', 'ha': '^', 'rs': '\\', 'sl': '/', 'ba': '|', 'bv': '\u23aa', 'co': '\u00a9',
    'rg': '\u00ae', 'tm': '\u2122', 'fi': 'fi', 'fl': 'fl', 'ff': 'ff', 'Fi': 'ffi',
    'Fl': 'ffl', 'ga': '`', 'aa': '\u00b4', 'ss': '\u00df', 'de': '\u00b0', 'sc': '\u00a7',
    'ps': '\u00b6', 'dg': '\u2020', 'dd': '\u2021', 'mu': '\u00d7', 'di': '\u00f7',
    'pl': '+', 'eq': '=', 'lB': '[', 'rB': ']', 'lC': '{', 'rC': '}', 'la': '\u27e8',
    'ra': '\u27e9', 'at': '@', 'sh': '#', 'Do': '$', 'ct': '\u00a2', 'Po': '\u00a3',
    'char46': '.', 'pc': '\u00b7', 'r!': '\u00a1', 'r?': '\u00bf', 'Fo': '\u00ab',
    'Fc': '\u00bb', 'fo': '\u2039', 'fc': '\u203a', 'ae': '\u00e6', 'AE': '\u00c6',
    'oe': '\u0153', 'OE': '\u0152', '/o': '\u00f8', '/O': '\u00d8', '.i': '\u0131',
    '>=': '\u2265', '<=': '\u2264',
}
GROFF_ACCENTS = {"'": '\u0301', '`': '\u0300', '^': '\u0302', '~': '\u0303',
                 ':': '\u0308', ',': '\u0327', 'o': '\u030a', 'v': '\u030c'}


def groff_char(name):
    if name in GROFF_NAMES:
        return GROFF_NAMES[name]
    if re.fullmatch(r'u[0-9A-F]{4,6}(_[0-9A-F]{4,6})*', name):
        return unicodedata.normalize('NFC', ''.join(chr(int(p.lstrip('u'), 16))
                                                    for p in name.split('_')))
    if len(name) == 2 and name[0] in GROFF_ACCENTS:
        return unicodedata.normalize('NFC', name[1] + GROFF_ACCENTS[name[0]])
    return ''


def read_font(path):
    """groff name -> width at unitwidth, from a device font file."""
    widths, last = {}, None
    with open(path, encoding='latin-1') as f:
        in_charset = False
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] in ('charset', 'kernpairs'):
                in_charset = fields[0] == 'charset'
                continue
            if in_charset and len(fields) >= 2:
                if fields[1] == '"':
                    widths[fields[0]] = last
                else:
                    last = int(fields[1].split(',')[0])
                    widths[fields[0]] = last
    return widths


def groff_truth(zpath, device):
    """The text of groff's intermediate output: one line per output line.

    Words break at groff's word spaces (w), line ends (n) and pages, and
    where the typesetter moves on by a fifth of an em or more without a
    word space (table columns, tabs, headers). Kerns, italic corrections
    and thin spaces (1/6 em) stay inside words."""
    fontdir = os.path.join(GROFF_FONTS, 'dev' + device)
    fonts, widths = {}, {}
    size, hpos, vpos = 10000, 0, 0
    lines, line, word = [], [], []

    def brk():
        if word:
            line.append(''.join(word))
            word.clear()

    def endline():
        brk()
        if line:
            lines.append(' '.join(line))
            line.clear()

    owed = 0  # the advance of a glyph set by c or C, which leave moving to h

    def moveto(h):
        nonlocal hpos, owed
        gap = h - hpos - owed
        if gap >= 0.2 * size or gap < -size:
            brk()
        hpos, owed = h, 0

    line_v = None  # the baseline of an output line that n ended

    def put(name, text, extra=0, moves=True):
        nonlocal hpos, owed, line_v
        if line_v is not None:
            # A tag and its paragraph (.TP) are two output lines on one baseline.
            if line_v != vpos:
                endline()
            line_v = None
        word.append(text)
        width = widths.get(name, 0) * size // 1000
        if moves:
            hpos += owed + width + extra
            owed = 0
        else:
            owed = width

    with open(zpath, encoding='latin-1') as f:
        for raw in f:
            s = raw.rstrip('\n')
            i = 0
            while i < len(s):
                c = s[i]
                i += 1
                if c in ' \t':
                    continue
                if c in 'xD#m':
                    if c == 'x':
                        parts = s[i:].split()
                        if len(parts) >= 3 and parts[0].startswith('f'):
                            path = os.path.join(fontdir, parts[2])
                            fonts[parts[1]] = read_font(path) if os.path.exists(path) else {}
                    break
                m = re.match(r'-?\d+', s[i:])
                if c in 'hvHVsfp' and m:
                    n = int(m.group())
                    i += m.end()
                    if c == 'h':
                        moveto(hpos + n)
                    elif c == 'H':
                        moveto(n)
                    elif c in 'vV':
                        nv = vpos + n if c == 'v' else n
                        if abs(nv - vpos) >= 0.5 * size:
                            brk()
                        vpos = nv
                    elif c == 's':
                        size = n
                    elif c == 'f':
                        widths = fonts.get(str(n), {})
                    elif c == 'p':
                        endline()
                    continue
                if c == 'w':
                    brk()
                elif c == 'n':
                    m = re.match(r'\s*-?\d+\s+-?\d+', s[i:])
                    i += m.end() if m else 0
                    brk()
                    line_v = vpos
                elif c == 't':
                    m = re.match(r'\S*', s[i:])
                    for ch in m.group():
                        put(ch, ch)
                    i += m.end()
                elif c == 'u':
                    m = re.match(r'(-?\d+)\s*(\S*)', s[i:])
                    for ch in m.group(2):
                        put(ch, ch, int(m.group(1)))
                    i += m.end()
                elif c == 'C':
                    m = re.match(r'\S+', s[i:])
                    put(m.group(), groff_char(m.group()), moves=False)
                    i += m.end()
                elif c == 'c':
                    put(s[i], s[i], moves=False)
                    i += 1
                elif c == 'N':
                    m = re.match(r'-?\d+', s[i:])
                    i += m.end()
    endline()
    return '\n'.join(lines) + '\n'


# ---------------------------------------------------------------- normalising

QUOTES = str.maketrans({'\u201c': '"', '\u201d': '"', '\u201e': '"', '\u2018': "'",
                        '\u2019': "'", '\u201a': "'", '`': "'", '\u00b4': "'",
                        '\u2010': '-', '\u2011': '-', '\u2012': '-', '\u2013': '-',
                        '\u2014': '-', '\u2212': '-', '\u00ad': None, '\u2022': '.',
                        '\u00b7': '.'})


def decode(data):
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode('latin-1')


def normalise(text):
    """Words after what every side gets alike: ligatures and accents
    composed (NFKC), quotes and dashes folded, and a word hyphenated at a
    line end joined."""
    text = unicodedata.normalize('NFKC', text).translate(QUOTES)
    text = text.replace("''", '"')
    text = re.sub(r'-+', '-', text)
    words = []
    join = False
    for line in text.split('\n'):
        tokens = line.split()
        for k, t in enumerate(tokens):
            if join and k == 0 and t[:1].isalpha():
                words[-1] = words[-1][:-1] + t
            else:
                words.append(t)
            join = False
        if tokens and len(tokens[-1]) > 1 and tokens[-1].endswith('-') and tokens[-1][-2].isalpha():
            join = True
    return words


def edit_distance(a, b):
    """Word-level Levenshtein distance, bit-parallel (Myers/Hyyro) over a."""
    if not a:
        return len(b)
    m = len(a)
    peq = {}
    for i, w in enumerate(a):
        peq[w] = peq.get(w, 0) | (1 << i)
    mask = (1 << m) - 1
    high = 1 << (m - 1)
    pv, mv, score = mask, 0, m
    for w in b:
        eq = peq.get(w, 0)
        xv = eq | mv
        xh = (((eq & pv) + pv) ^ pv) | eq
        ph = mv | (~(xh | pv) & mask)
        mh = pv & xh
        if ph & high:
            score += 1
        elif mh & high:
            score -= 1
        ph = ((ph << 1) | 1) & mask
        mh = (mh << 1) & mask
        pv = mh | (~(xv | ph) & mask)
        mv = ph & xv
    return score


def accuracy(truth, text, either_case=()):
    """The measure; words of either_case (those a document sets in small
    capitals, which a PDF may map to capitals or to small letters) are
    compared without case wherever they stand, on both sides."""
    a, b = normalise(truth), normalise(text)
    if either_case:
        fold = {w.strip(string.punctuation).casefold() for w in either_case}
        a, b = ([w.casefold() if w.strip(string.punctuation).casefold() in fold else w
                 for w in ws] for ws in (a, b))
    longer = max(len(a), len(b))
    return (1 - edit_distance(a, b) / longer if longer else 1.0), len(a)


# ---------------------------------------------------------------- LaTeX article

ARTICLE = [
    "Converting a printed page back into text",
    "When a document exists only as PostScript, its words are still there: every string that a "
    "page paints carries its own characters, and the interpreter knows where each of them lands. "
    "What is lost is the structure that the author typed. A converter has to find the words "
    "again from the positions of the glyphs, and it has to decide, for every gap between two "
    "pieces of text, whether the gap is a space between words or only a kern inside one.",
    "Typesetters make this harder than it sounds. A justified line stretches its spaces until "
    "the margin is reached, so the same space is narrow on one line and wide on the next. Some "
    "programs fold a space into the extra spacing of a string, and others set every character "
    "on its own. Ligatures join letters into one glyph, so that office, efficient, affluent, "
    "shuffle and baffling are painted with fewer glyphs than they have letters; the converter "
    "has to give back the letters all the same.",
    "Names from other languages bring accents with them. J\u00fcrgen M\u00fcller wrote to "
    "Ren\u00e9e Dubois about the caf\u00e9 in Z\u00fcrich, and Fran\u00e7ois answered from "
    "S\u00e3o Paulo that the na\u00efve fa\u00e7ade of the h\u00f4tel had been repainted. "
    "In older fonts such accents are separate glyphs placed over a letter, and the converter "
    "must put the two together again before it writes the word.",
    "The measure used here compares the sequence of words that a converter writes with the "
    "sequence that the source holds. Every word that is missing, added or changed costs one "
    "edit, and the accuracy is what remains after the edits are taken from the whole. A "
    "converter that joins two words where the page shows a space loses two words and gains "
    "one, so the measure is strict about spaces as well as about letters.",
    "Numbers and punctuation matter too: a price of 42 dollars, a date such as 17 March 2024, "
    "a ratio of 3:2 and a quotation, \u201cset in the usual way,\u201d must all come through "
    "as they were printed. Dashes of different lengths \u2014 like this one \u2014 and the "
    "short ones in ranges such as 10\u201320 are folded to one hyphen on both sides before the "
    "words are compared.",
    "Finally, the converter has to keep the lines of a paragraph in their order and the words "
    "of a line in theirs. A line that is read from right to left, or two columns that are "
    "mixed, would lose most of the words even though every single one of them was found. The "
    "order is therefore part of what the measure checks, and a converter that finds the words "
    "but scrambles them does not score well.",
] * 3

TEX_ESCAPES = {'\u00fc': '\\"u', '\u00e9': "\\'e", '\u00e7': '\\c{c}', '\u00e3': '\\~a',
               '\u00ef': '\\"\\i{}', '\u00f4': '\\^o', '\u201c': '``', '\u201d': "''",
               '\u2014': '---', '\u2013': '--'}


def latex_document(fontenc):
    body = []
    for k, para in enumerate(ARTICLE):
        tex = ''.join(TEX_ESCAPES.get(ch, ch) for ch in para)
        body.append('\\section*{%s}' % tex if k % 6 == 0 else tex)
    return ('\\documentclass{article}\n' + ('\\usepackage[%s]{fontenc}\n' % fontenc) +
            '\\pagestyle{empty}\n\\begin{document}\n' + '\n\n'.join(body) +
            '\n\\end{document}\n')


# ---------------------------------------------------------------- a -ms document with a table

MS_DOCUMENT = r""".TL
Notes on Reading Tables
.AU
A. Writer
.NH
Why tables are hard
.PP
A table sets its cells in columns, and the space between two columns is
much wider than a space between words. A converter that reads such a page
has to keep the words of a cell together and still break between the cells,
even when a cell holds several words of its own.
.PP
The table below lists a few documents with their sizes and the tools that
made them. Its rules are drawn with lines, which carry no text at all.
.TS
center box tab(;);
l l n.
Document;Producer;Pages
manual page;groff with man;12
short report;groff with ms;4
long article;TeX with dvips;27
listing;enscript;130
.TE
.PP
After the table the text goes on as before. Footnotes, headers and page
numbers are set by the macros, in smaller or larger type, and they too must
come out as words in the right order.
.NH
Justified paragraphs
.PP
""" + ("Every justified line is stretched to the margin, so the spaces "
       "between its words are a little wider than the font's own space, and "
       "groff sometimes folds such a space into the spacing of a string. ") * 12 + "\n"


# ---------------------------------------------------------------- running

def run(cmd, cwd, stdout=None, check=True):
    return subprocess.run(cmd, cwd=cwd, stdout=stdout or subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=check, shell=isinstance(cmd, str))


def groff_document(work, name, source, args, device='ps', keep_pdf=False):
    """PostScript and truth from one groff -Z run; with device pdf, gropdf's
    PDF through pdftops, or the PDF itself with keep_pdf."""
    src = os.path.join(work, name + '.src')
    with open(src, 'wb') as f:
        f.write(source)
    z = os.path.join(work, name + '.Z')
    with open(z, 'wb') as f:
        run(['groff', '-Z', '-T' + device] + args + [src], work, stdout=f)
    out = os.path.join(work, name + ('.ps' if device == 'ps' else '.pdf'))
    with open(out, 'wb') as f:
        run(['grops' if device == 'ps' else 'gropdf', z], work, stdout=f)
    truth = groff_truth(z, device)
    if device == 'pdf' and not keep_pdf:
        ps = os.path.join(work, name + '.ps')
        run(['pdftops', out, ps], work)
        out = ps
    return out, truth


def latex_doc(work, name, fontenc, pdf=False):
    """The article through latex and dvips, or through pdflatex and pdftops."""
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'doc.tex'), 'w') as f:
        f.write(latex_document(fontenc))
    if pdf:
        run(['pdflatex', '-interaction=nonstopmode', 'doc.tex'], d)
        run(['pdftops', 'doc.pdf', 'doc.ps'], d)
    else:
        run(['latex', '-interaction=nonstopmode', 'doc.tex'], d)
        run(['dvips', '-q', '-o', 'doc.ps', 'doc.dvi'], d)
    return os.path.join(d, 'doc.ps'), '\n\n'.join(ARTICLE) + '\n'


def man_source(page):
    path = subprocess.run(['man', '-w', page], capture_output=True, text=True).stdout.strip()
    if not path:
        return None
    data = open(path, 'rb').read()
    if path.endswith('.gz'):
        import gzip
        data = gzip.decompress(data)
    return data


# ---------------------------------------------------------------- PDF documents

class Missing(Exception):
    """A producer that is not installed; the text names its package."""


def need(tool, package):
    if not shutil.which(tool):
        raise Missing('%s missing (%s)' % (tool, package))


# The PDF article: \sc{...} is set in small capitals, and the text carries
# the ligatures fi, fl, ff, ffi and ffl, figures for old-style numerals,
# accents and a sharp s.
PDF_ARTICLE = [
    "The records of the harbour",
    "The first office of the harbour stood by the quay, and the fifth floor held the official "
    "files of every ship that came in. \\sc{The harbour master} kept them in order: five fine "
    "offices on one corridor, each with shelves of affidavits, waybills and flat folders, and "
    "a clerk who knew where the fifty oldest ledgers were.",
    "In 1998 the office moved to a new building in the Hafenstra\u00dfe, and 42 crates of "
    "records went with it. The move took from 17 March to 30 June, and 12 clerks sorted "
    "3650 files a week. It was efficient, but baffling for the staff: the shuffle left the "
    "ledgers of 1875 and 1906 in the wrong crates, and the fluffy dust of the old floor "
    "followed them upstairs.",
    "\\sc{Small capitals} are set for names such as \\sc{the port authority} and for the "
    "\\sc{dates of record}, and old-style figures such as 0123456789 rise and fall like small "
    "letters, so that page 264 or the year 2024 sits quietly in a line of text. J\u00fcrgen "
    "M\u00fcller and Ren\u00e9e Dubois filed their reports from the caf\u00e9 in Z\u00fcrich.",
    "A converter that reads such a page has to give back every letter that a ligature joins, "
    "the small capitals as the letters they are, and each figure as its digit. The office "
    "staff affirmed in writing that the final list of files was complete, and the official "
    "seal was fixed to the last of them.",
] * 2

PDF_ESCAPES = dict(TEX_ESCAPES, **{'\u00df': '\\ss{}'})


def pdf_article_truth():
    return '\n\n'.join(re.sub(r'\\sc\{([^}]*)\}', r'\1', p) for p in PDF_ARTICLE) + '\n'


def small_caps():
    """The words set in small capitals, which a PDF may map to capitals or
    to small letters: both read them."""
    return {w for p in PDF_ARTICLE for span in re.findall(r'\\sc\{([^}]*)\}', p)
            for w in normalise(span)}


def doc(name, pdf, truth, password=None, either_case=()):
    return (name, pdf, truth, password, either_case)


def pdf_article_tex(preamble, escape):
    body = []
    for k, para in enumerate(PDF_ARTICLE):
        tex = ''.join(PDF_ESCAPES.get(ch, ch) for ch in para) if escape else para
        tex = tex.replace('\\sc{', '\\textsc{')
        body.append('\\section*{%s}' % tex if k % 5 == 0 else tex)
    return ('\\documentclass{article}\n' + preamble + '\\pagestyle{empty}\n\\begin{document}\n' +
            '\n\n'.join(body) + '\n\\end{document}\n')


def font_types(pdf):
    """The font types pdffonts lists for a PDF, or None without pdffonts."""
    if not shutil.which('pdffonts'):
        return None
    out = run(['pdffonts', pdf], os.path.dirname(pdf), check=False).stdout.decode('latin-1')
    return {' '.join(line[37:55].split()) for line in out.splitlines()[2:]}


def tex_pdf(work, name, engine, preamble, escape, want):
    """The PDF article made by engine; want is a font type the PDF must hold."""
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'doc.tex'), 'w', encoding='utf-8') as f:
        f.write(pdf_article_tex(preamble, escape))
    with open(os.path.join(d, 'empty.map'), 'w'):
        pass
    pdf = os.path.join(d, 'doc.pdf')
    run([engine, '-interaction=nonstopmode', '-halt-on-error', 'doc.tex'], d, check=False)
    if not os.path.exists(pdf):
        raise Missing('%s made no PDF (see %s)' % (engine, os.path.join(d, 'doc.log')))
    types = font_types(pdf)
    if types is not None and want not in types:
        raise Missing('%s set no %s font (%s)' % (engine, want, ', '.join(sorted(types))))
    return pdf


OPENTYPE = ('\\usepackage{fontspec}\n\\setmainfont{texgyrepagella}[Extension=.otf, '
            'UprightFont=*-regular, BoldFont=*-bold, ItalicFont=*-italic, '
            'BoldItalicFont=*-bolditalic, Numbers=OldStyle]\n')


def opentype_tex(work, engine, package, label):
    """The article set by a TeX engine in an OpenType font."""
    need(engine, package)
    need('kpsewhich', 'texlive-binaries')
    if not run(['kpsewhich', 'texgyrepagella-regular.otf'], work, check=False).stdout.strip():
        raise Missing('TeX Gyre Pagella missing (fonts-texgyre)')
    pdf = tex_pdf(work, engine, engine, OPENTYPE, False, 'CID Type 0C')
    return [doc(label, pdf, pdf_article_truth(), either_case=small_caps())]


def xelatex(work):
    return opentype_tex(work, 'xelatex', 'texlive-xetex', 'XeLaTeX, OpenType')


def lualatex(work):
    return opentype_tex(work, 'lualatex', 'texlive-luatex', 'LuaLaTeX, OpenType')


def pdflatex_type1(work):
    need('pdflatex', 'texlive-latex-base')
    pre = '\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n'
    pdf = tex_pdf(work, 'pdftype1', 'pdflatex', pre, True, 'Type 1')
    return [doc('pdfLaTeX, Type 1 (lmodern)', pdf, pdf_article_truth(),
                either_case=small_caps())]


def pdflatex_type3(work):
    need('pdflatex', 'texlive-latex-base')
    # An empty font map leaves every font to METAFONT's bitmaps, cm-super or not.
    pre = '\\pdfmapfile{empty.map}\n\\usepackage[T1]{fontenc}\n'
    pdf = tex_pdf(work, 'pdftype3', 'pdflatex', pre, True, 'Type 3')
    return [doc('pdfLaTeX, Type 3 bitmaps', pdf, pdf_article_truth(), either_case=small_caps())]


def groff_pdf(work):
    need('groff', 'groff')
    need('gropdf', 'groff')
    src = man_source('ls')
    if not src:
        raise Missing('the manual page ls(1) is missing')
    pdf, truth = groff_document(work, 'lsgropdf', src, ['-man'], 'pdf', keep_pdf=True)
    return [doc('groff -Tpdf: ls(1)', pdf, truth)]


# Lines for Pango, in the scripts TrueType fonts cover here.
CAIRO_LATIN = [
    "The first office of the harbour stood by the quay, and the fifth floor held the official "
    "files of every ship that came in.",
    "J\u00fcrgen M\u00fcller wrote to Ren\u00e9e Dubois about the caf\u00e9 in Z\u00fcrich, "
    "and 42 crates of records went to the Hafenstra\u00dfe in 1998.",
] + ARTICLE[1:3]
CAIRO_RTL = [
    '\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, \u05d6\u05d4 \u05d8\u05e7\u05e1\u05d8 '
    '\u05d1\u05e2\u05d1\u05e8\u05d9\u05ea.',
    '\u05d4\u05de\u05e1\u05de\u05da \u05e0\u05db\u05ea\u05d1 \u05d1\u05e9\u05e0\u05ea 2024 '
    '\u05d5\u05e0\u05e7\u05e8\u05d0 \u05d1\u05e7\u05dc\u05d5\u05ea.',
    '\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060c '
    '\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a.',
    '\u0635\u062f\u0631 \u0627\u0644\u0625\u0635\u062f\u0627\u0631 \u0641\u064a \u0639\u0627\u0645 '
    '2023 \u0645\u0639 40 \u0635\u0641\u062d\u0629.',
    'Latin text first, then \u05e2\u05d1\u05e8\u05d9\u05ea \u05d1\u05d0\u05de\u05e6\u05e2 '
    'and the end.',
]
CAIRO_CJK = [
    '\u6587\u5b57\u8a8d\u8b58\u306f \u5370\u5237\u3055\u308c\u305f\u30da\u30fc\u30b8\u304b\u3089 '
    '\u6587\u7ae0\u3092 \u53d6\u308a\u51fa\u3059\u3002',
    '\u8fd9\u662f \u4e00\u4e2a \u4e2d\u6587 \u7684 \u4f8b\u5b50\uff0c\u5305\u542b 2024 '
    '\u5e74 \u7684 \u6570\u5b57\u3002',
    '\u65e5\u672c\u8a9e \u3068 \u6570\u5b57 42 \u304c \u4e26\u3076\u3002',
]
TRUETYPE_FONTS = {'DejaVu Serif': 'fonts-dejavu-core', 'DejaVu Sans': 'fonts-dejavu-core',
                  'Droid Sans Fallback': 'fonts-droid-fallback'}


def cairo_truetype(work):
    """Pango's layout through cairo's PDF, each in a TrueType font that fc-list has."""
    need('pango-view', 'pango1.0-tools')
    need('fc-list', 'fontconfig')
    families = run(['fc-list', ':fontformat=TrueType', 'family'], work).stdout.decode()
    docs = []
    for label, lines, font in (('Latin', CAIRO_LATIN, 'DejaVu Serif'),
                               ('Hebrew, Arabic', CAIRO_RTL, 'DejaVu Sans'),
                               ('CJK', CAIRO_CJK, 'Droid Sans Fallback')):
        if font not in families:
            print('skipped cairo %s: %s missing (%s)' % (label, font, TRUETYPE_FONTS[font]))
            continue
        name = label.split(',')[0].lower()
        src = os.path.join(work, 'cairo_%s.txt' % name)
        with open(src, 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')
        pdf = os.path.join(work, 'cairo_%s.pdf' % name)
        run(['pango-view', '-q', '--font=%s 12' % font, '--width=500', '--wrap=word',
             '--output=' + pdf, src], work)
        docs.append(doc('cairo TrueType, ' + label, pdf, '\n'.join(lines) + '\n'))
    return docs


def pdf_file(objects, path):
    """A PDF of the given object bodies (object k + 1 is objects[k], the
    first the catalogue) with an exact cross-reference table."""
    out = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for k, body in enumerate(objects):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % (k + 1) + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    with open(path, 'wb') as f:
        f.write(out)
    return path


def pdf_stream(data, extra=b''):
    return b'<< /Length %d %s>>\nstream\n' % (len(data), extra) + data + b'\nendstream'


def pdf_text(s):
    return b'(' + s.encode('latin-1').replace(b'\\', b'\\\\').replace(b'(', b'\\(').replace(
        b')', b'\\)') + b')'


SCAN_LAYER = [
    "Minutes of the harbour board, second session",
    "The board met at ten in the morning in the office of the harbour master.",
    "The clerk read the minutes of the first session, and they were approved.",
    "Twelve ships came in during the month, and four of them carried timber.",
    "The next session was fixed for the fifth of June at the same hour.",
]


def scanned(work):
    """A page as a scanner with OCR makes it: a picture of the page, its
    text as an invisible layer (render mode 3) over it, then a stroked
    stamp and a line of visible text."""
    w, h = 120, 155
    pixels = bytes(255 - ((x * 7 + y * 3) % 40 if (y // 8) % 3 else 0)
                   for y in range(h) for x in range(w))
    ops = [b'q 540 0 0 697 36 47 cm /Im1 Do Q', b'BT /F1 11 Tf 3 Tr 14 TL 72 700 Td']
    for k, line in enumerate(SCAN_LAYER):
        ops.append(pdf_text(line) + (b" Tj" if k == 0 else b" '"))
    ops += [b'ET', b'BT /F1 36 Tf 1 Tr 0.8 w 72 420 Td ' + pdf_text('APPROVED') + b' Tj ET',
            b'BT /F1 11 Tf 0 Tr 72 380 Td ' + pdf_text('Filed by the clerk on 6 June 2024.') +
            b' Tj ET']
    objects = [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
        b'/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>',
        pdf_stream(b'\n'.join(ops)),
        b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
        pdf_stream(pixels, b'/Type /XObject /Subtype /Image /Width %d /Height %d '
                           b'/ColorSpace /DeviceGray /BitsPerComponent 8 ' % (w, h)),
    ]
    pdf = pdf_file(objects, os.path.join(work, 'scanned.pdf'))
    truth = '\n'.join(SCAN_LAYER + ['APPROVED', 'Filed by the clerk on 6 June 2024.']) + '\n'
    return [doc('scanned page, invisible text', pdf, truth)]


def encrypted(work):
    """The pdfLaTeX Type 1 article under AES-256 with the user password "user"."""
    need('qpdf', 'qpdf')
    plain = os.path.join(work, 'pdftype1', 'doc.pdf')
    if not os.path.exists(plain):
        pdflatex_type1(work)
    truth = pdf_article_truth()
    pdf = os.path.join(work, 'encrypted.pdf')
    run(['qpdf', '--encrypt', 'user', 'owner', '256', '--', plain, pdf], work)
    return [doc('encrypted (AES-256), -upw', pdf, truth, 'user', small_caps())]


PDF_PRODUCERS = [xelatex, lualatex, pdflatex_type1, pdflatex_type3, groff_pdf, cairo_truetype,
                 scanned, encrypted]


def visible(text):
    """Text without format characters (bidi marks and embeddings, joiners),
    which some converters write around right-to-left runs and a printed page
    does not show; the truth has none."""
    return ''.join(ch for ch in text if unicodedata.category(ch) != 'Cf')


def pdf_converters(build):
    """Each reader of a PDF as (name, package, command for a PDF and a password)."""
    quillon = os.path.realpath(os.path.join(build, 'quillon'))
    return [
        ('quillon', None,
         lambda pdf, pw: [quillon, '-utf8'] + (['-upw', pw] if pw else []) + [pdf]),
        ('pdftotext', 'poppler-utils',
         lambda pdf, pw: ['pdftotext', '-enc', 'UTF-8'] + (['-upw', pw] if pw else []) +
         [pdf, '-']),
        ('mutool', 'mupdf-tools',
         lambda pdf, pw: ['mutool', 'draw', '-F', 'txt', '-o', '-'] +
         (['-p', pw] if pw else []) + [pdf]),
    ]


def made(producers, work, only=()):
    """The documents of every producer whose name holds a word of only (all
    when none is given); one whose tool is missing or fails is skipped, said."""
    docs = []
    for producer in producers:
        if only and not any(w in producer.__name__ for w in only):
            continue
        try:
            docs += producer(work)
        except Missing as e:
            print('skipped %s: %s' % (producer.__name__, e))
        except subprocess.CalledProcessError as e:
            print('skipped %s: %s failed' % (producer.__name__, e.cmd[0]))
    return docs


def pdf_table(build, work):
    docs = made(PDF_PRODUCERS, work)
    tools = pdf_converters(build)
    for name, package, command in tools:
        if not shutil.which(command('x', None)[0]):
            print('%s missing (%s): its column is left empty' % (name, package))
    print('\nPDF documents: word-sequence accuracy; * marks a failure status')
    print('%-32s %6s  %s' % ('document', 'words', '  '.join('%10s' % t for t, _, _ in tools)))
    for name, pdf, truth, password, either_case in docs:
        with open(pdf + '.truth', 'w', encoding='utf-8') as f:
            f.write(truth)
        cells, words = [], len(normalise(truth))
        for tool, _, command in tools:
            cmd = command(pdf, password)
            if not shutil.which(cmd[0]):
                cells.append('%10s' % '-')
                continue
            done = subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            with open('%s.%s.txt' % (pdf, tool), 'wb') as f:
                f.write(done.stdout)
            acc, _ = accuracy(truth, visible(decode(done.stdout)), either_case)
            cells.append('%9.4f%s' % (acc, '*' if done.returncode else ' '))
        print('%-32s %6d  %s' % (name, words, '  '.join(cells)))


def converters(build):
    quillon = os.path.realpath(os.path.join(build, 'quillon'))

    def ours(ps, work):
        return run([quillon, '-utf8', ps], work, check=False).stdout

    def ps2ascii(ps, work):
        return run(['ps2ascii', ps], work, check=False).stdout

    def pdftotext(ps, work):
        pdf = ps + '.pdf'
        run(['ps2pdf', ps, pdf], work, check=False)
        return run(['pdftotext', pdf, '-'], work, check=False).stdout

    return [('quillon', ours), ('ps2ascii', ps2ascii), ('ps2pdf+pdftotext', pdftotext)]


def ps_table(build, work):
    docs = []
    ours = open(os.path.join(SRC, 'man', 'quillon.1'), 'rb').read()
    docs.append(('groff man: quillon(1)',) + groff_document(work, 'quillon', ours, ['-man']))
    for page in ('ls', 'grep', 'tar', 'bash'):
        src = man_source(page)
        if src:
            docs.append(('groff man: %s(1)' % page,) +
                        groff_document(work, page, src, ['-man']))
    docs.append(('groff man in Helvetica: ls(1)',) +
                groff_document(work, 'lshelv', man_source('ls'), ['-man', '-fH']))
    docs.append(('groff -ms with tbl',) +
                groff_document(work, 'ms', MS_DOCUMENT.encode(), ['-ms', '-t']))
    docs.append(('pdftops of groff PDF: ls(1)',) +
                groff_document(work, 'lspdf', man_source('ls'), ['-man'], 'pdf'))
    if shutil.which('latex') and shutil.which('dvips'):
        docs.append(('LaTeX article, OT1',) + latex_doc(work, 'ot1', 'OT1'))
        # Without cm-super, T1 fonts are bitmaps that dvips has made.
        docs.append(('LaTeX article, T1',) + latex_doc(work, 't1', 'T1'))
    else:
        print('latex or dvips missing (texlive-latex-base): LaTeX documents skipped')
    if shutil.which('pdflatex') and shutil.which('pdftops'):
        # pdfTeX's bitmap fonts, which pdftops names by their codes.
        docs.append(('pdfLaTeX through pdftops, T1',) + latex_doc(work, 'pdft1', 'T1', pdf=True))
    tools = converters(build)
    print('%-30s %7s  %s' % ('document', 'words', '  '.join('%16s' % t for t, _ in tools)))
    for name, ps, truth in docs:
        scores = []
        words = 0
        for _, convert in tools:
            acc, words = accuracy(truth, decode(convert(ps, work)))
            scores.append(acc)
        print('%-30s %7d  %s' % (name, words, '  '.join('%16.4f' % s for s in scores)))


def main():
    args = sys.argv[1:]
    keep, only = None, None
    if '--keep' in args:
        k = args.index('--keep')
        keep = args[k + 1]
        del args[k:k + 2]
    if '--only' in args:
        k = args.index('--only')
        only = args[k + 1]
        del args[k:k + 2]
    build = args[0] if args else os.path.join(SRC, 'build')
    work = keep or tempfile.mkdtemp(prefix='quillon-accuracy-')
    os.makedirs(work, exist_ok=True)
    try:
        if only != 'pdf':
            ps_table(build, work)
        if only != 'ps':
            pdf_table(build, work)
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
