#!/usr/bin/env python3
"""Word-sequence accuracy on real documents made here from Debian packages.

Each document comes with the text its own producer says it holds: groff's
intermediate output of the same run (groff -Z, turned into PostScript or
PDF by groff's own postprocessor), or for LaTeX the paragraphs below that
its source is written from. Every converter's text and the truth are
normalised alike, and the measure is 1 - word edit distance / the longer
length. Needs groff, poppler-utils, ghostscript and texlive-latex-base.

Usage: bench/word_accuracy.py [build-dir] [--keep DIR]
"""
import os
import re
import shutil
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


def accuracy(truth, text):
    a, b = normalise(truth), normalise(text)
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


def groff_document(work, name, source, args, device='ps'):
    """PostScript (or PDF) and truth from one groff -Z run."""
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
    if device == 'pdf':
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


def main():
    args = sys.argv[1:]
    keep = None
    if '--keep' in args:
        k = args.index('--keep')
        keep = args[k + 1]
        del args[k:k + 2]
    build = args[0] if args else os.path.join(SRC, 'build')
    work = keep or tempfile.mkdtemp(prefix='quillon-accuracy-')
    os.makedirs(work, exist_ok=True)
    try:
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
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
