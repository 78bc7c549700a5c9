#!/usr/bin/env python3
"""Word-sequence accuracy on documents from more producers, made at run time.

Each document is made here by its producer and comes with the text that its
source or its producer says it holds, in the order a person reads it: the
strings a PostScript source paints, the paragraphs a LaTeX source is written
from, groff's intermediate output (groff -Z), the text given to Pango, the
positions that matplotlib and graphviz report for their labels, or the
positions written into a hand-made figure. Figures read top to bottom and
left to right, with rotated labels after the rest; running text, two-column
pages and n-up sheets read in the order they are written, each page's
header first.

Scores use bench/word_accuracy.py's normalisation and measure. A listing also
gets a count of its lines that keep their indentation in a layout mode.

Needs, besides word_accuracy.py's packages: fonts-dejavu-core, fonts-noto-cjk,
python3-matplotlib, gnuplot-nox, graphviz, fig2dev, pango1.0-tools, psutils,
enscript, html2ps, a2ps. A document whose producer is missing is skipped with a note.

Usage: bench/corpus.py [build-dir] [--keep DIR] [--only WORD]...
(--only keeps the producers whose function name holds WORD: truetype, pango, ...)
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import word_accuracy as wa  # noqa: E402
from word_accuracy import Missing, need, visible  # noqa: E402

# groff names that eqn documents use and word_accuracy.py's table lacks.
wa.GROFF_NAMES.update({
    '*a': '\u03b1', '*b': '\u03b2', '*g': '\u03b3', '*d': '\u03b4', '*e': '\u03b5',
    '*l': '\u03bb', '*m': '\u03bc', '*p': '\u03c0', '*s': '\u03c3', '*t': '\u03c4',
    '*w': '\u03c9', '*S': '\u03a3', '>=': '\u2265', '<=': '\u2264', '!=': '\u2260',
    '==': '\u2261', '->': '\u2192', '<-': '\u2190', 'if': '\u221e', 'pd': '\u2202',
    'is': '\u222b', 'sr': '\u221a', 'pt': '\u221d', 'ap': '\u223c', '**': '\u2217',
    'fm': '\u2032', 'sd': '\u2033', 'c*': '\u2297', 'c+': '\u2295', 'ca': '\u2229',
    'cu': '\u222a', 'mo': '\u2208', 'es': '\u2205', 'lh': '\u261c', 'rh': '\u261e',
})


def run(cmd, cwd, stdout=None, check=True, stdin=None):
    return subprocess.run(cmd, cwd=cwd, stdout=stdout or subprocess.PIPE, stdin=stdin,
                          stderr=subprocess.DEVNULL, check=check)


def write(path, text, encoding='utf-8'):
    with open(path, 'w', encoding=encoding) as f:
        f.write(text)
    return path


def ps_string(text):
    """A PostScript string literal of Latin-1 text."""
    out = []
    for ch in text.encode('latin-1'):
        if ch in b'()\\':
            out.append('\\' + chr(ch))
        elif 32 <= ch < 127:
            out.append(chr(ch))
        else:
            out.append('\\%03o' % ch)
    return '(' + ''.join(out) + ')'


def python_with(module):
    """An interpreter that has module: this one or Debian's."""
    for exe in (sys.executable, '/usr/bin/python3'):
        if exe and subprocess.run([exe, '-c', 'import ' + module],
                                  stderr=subprocess.DEVNULL).returncode == 0:
            return exe
    raise Missing('python module %s missing' % module)


def reading_order(items, tolerance):
    """Labels (text, x, y, rotated) as a person reads a figure, in PostScript
    coordinates (y up): rows from the top, a label joining the row whose first
    label's baseline is within tolerance of its own, each row left to right,
    and rotated labels after all rows in the order given."""
    flat = sorted((i for i in items if not i[3]), key=lambda i: (-i[2], i[1]))
    rows = []
    for text, x, y, _ in flat:
        if rows and abs(rows[-1][0] - y) <= tolerance:
            rows[-1][1].append((x, text))
        else:
            rows.append((y, [(x, text)]))
    lines = [' '.join(t for _, t in sorted(r)) for _, r in rows]
    lines += [i[0] for i in items if i[3]]
    return '\n'.join(lines) + '\n'


# A plain-text rendering of the LaTeX article's paragraphs in Latin-1, for
# sources that paint them in a font reencoded to ISOLatin1Encoding.
LATIN1_FOLD = str.maketrans({'\u201c': '"', '\u201d': '"', '\u2014': '-', '\u2013': '-'})
PARAGRAPHS = [p.translate(LATIN1_FOLD) for p in wa.ARTICLE[:6]]


# ---------------------------------------------------------------- a TrueType PDF

def truetype(work):
    """DejaVu Sans through ps2pdf, and back by pdftops and by ps2write."""
    need('ps2pdf', 'ghostscript')
    need('pdftops', 'poppler-utils')
    if not os.path.exists('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'):
        raise Missing('DejaVuSans.ttf missing (fonts-dejavu-core)')
    ps = ['%!PS', '/DejaVuSans findfont dup length dict begin',
          '{ 1 index /FID ne { def } { pop pop } ifelse } forall',
          '/Encoding ISOLatin1Encoding def currentdict end',
          '/DejaVu-Latin1 exch definefont pop',
          '/DejaVu-Latin1 findfont 10 scalefont setfont',
          '/L { 72 y moveto show /y y 13 sub def } def',
          # Every other line justified to the margin, as office programs set it.
          '/J { 72 y moveto dup stringwidth pop 468 exch sub 1 index',
          '  0 exch { 32 eq { 1 add } if } forall dup 0 eq { pop 1 } if div',
          '  0 32 4 -1 roll widthshow /y y 13 sub def } def']
    y, n = None, 0
    for k, para in enumerate(PARAGRAPHS):
        lines = textwrap.wrap(para, 80)
        for j, line in enumerate(lines):
            if y is None or y < 72:
                if y is not None:
                    ps.append('showpage')
                ps.append('/y 720 def')
                y = 720
            last = j == len(lines) - 1
            ps.append('%s %s' % (ps_string(line), 'L' if last or n % 2 else 'J'))
            y -= 13
            n += 1
        y -= 13
        ps.append('/y y 13 sub def')
    ps.append('showpage')
    src = write(os.path.join(work, 'truetype.ps'), '\n'.join(ps) + '\n')
    pdf = os.path.join(work, 'truetype.pdf')
    run(['ps2pdf', src, pdf], work)
    fonts = run(['pdffonts', pdf], work).stdout.decode('latin-1')
    if 'DejaVuSans' not in fonts or 'TrueType' not in fonts:
        raise Missing('Ghostscript did not find DejaVuSans (fonts-dejavu-core)')
    via_poppler = os.path.join(work, 'truetype_pdftops.ps')
    run(['pdftops', pdf, via_poppler], work)
    via_gs = os.path.join(work, 'truetype_ps2write.ps')
    run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=ps2write',
         '-sOutputFile=' + via_gs, pdf], work)
    truth = '\n\n'.join(PARAGRAPHS) + '\n'
    return [('TrueType PDF via pdftops', via_poppler, truth),
            ('TrueType PDF via ps2write', via_gs, truth)]


# ---------------------------------------------------------------- matplotlib

MPL_TEXT = r'''
import sys, matplotlib
backend = 'pdf' if sys.argv[1].endswith('.pdf') else 'ps'
matplotlib.use(backend)
matplotlib.rcParams[backend + '.fonttype'] = int(sys.argv[2])
matplotlib.rcParams['ps.papersize'] = 'letter'
import matplotlib.pyplot as plt
lines = open(sys.argv[3], encoding='utf-8').read().split('\n')
fig = plt.figure(figsize=(8.5, 11))
y = 0.94
for line in lines:
    if line:
        fig.text(0.09, y, line, fontsize=10)
    y -= 0.0185
fig.savefig(sys.argv[1])
'''

MPL_MATH = [('The speed $v_0$ grows as $t^2$ after the start, and $x_{2n}$ follows $x_n$.',
             'The speed v0 grows as t2 after the start, and x2n follows xn.')]


def matplotlib_text(work):
    """A page of running text drawn by matplotlib, in Type 42 and Type 3 fonts, and as a
    PDF in TrueType, which it writes as a CID-keyed font."""
    py = python_with('matplotlib')
    lines, truth = [], []
    for para in PARAGRAPHS[:4] + [PARAGRAPHS[4]]:
        lines += textwrap.wrap(para, 95) + ['']
        truth.append(para)
    for tex, text in MPL_MATH:
        lines.append(tex)
        truth.append(text)
    src = write(os.path.join(work, 'mpl_text.txt'), '\n'.join(lines))
    script = write(os.path.join(work, 'mpl_text.py'), MPL_TEXT)
    docs = []
    for fonttype, kind in ((42, 'ps'), (3, 'ps'), (42, 'pdf')):
        ps = os.path.join(work, 'mpl_text_%d.%s' % (fonttype, kind))
        run([py, script, ps, str(fonttype), src], work)
        label = 'matplotlib text, Type %d' % fonttype if kind == 'ps' else 'matplotlib PDF, CID TrueType'
        docs.append((label, ps, '\n\n'.join(truth) + '\n'))
        if (fonttype, kind) == (3, 'ps'):
            # pdfwrite makes its Type 3 fonts again at their size, shown at 1.
            pdf = os.path.join(work, 'mpl_text_3_ps2pdf.pdf')
            run(['ps2pdf', ps, pdf], work)
            docs.append(('matplotlib Type 3 through ps2pdf', pdf, '\n\n'.join(truth) + '\n'))
    return docs


MPL_FIGURE = r'''
import sys, json, matplotlib
matplotlib.use('agg')  # for its renderer's extents; .eps still goes to the PS backend
kind = sys.argv[3] if len(sys.argv) > 3 else 'decay'
if len(sys.argv) > 4:
    matplotlib.rcParams['ps.fonttype'] = int(sys.argv[4])
import matplotlib.pyplot as plt
import numpy as np
months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
if kind == 'decay':
    fig, ax = plt.subplots(figsize=(6, 4.5))
    t = np.linspace(0, 10, 200)
    ax.plot(t, np.exp(-t / 2), label='fast decay')
    ax.plot(t, np.exp(-t / 5), label='slow decay')
    ax.set_xlim(0, 10)
    ax.set_ylim(0, 1)
    ax.set_title('Decay of two signals')
    ax.set_xlabel('time in seconds')
    ax.set_ylabel('amplitude')
    ax.legend(loc='upper right')
elif kind == 'line':
    fig, ax = plt.subplots(figsize=(7, 4.5))
    ax.plot(months, [3, 4, 6, 9, 13, 16, 18, 18, 15, 11, 7, 4], label='mean temperature')
    ax.plot(months, [-1, 0, 2, 4, 8, 11, 13, 13, 10, 6, 3, 0], label='lowest temperature')
    ax.set_ylim(-5, 25)
    ax.set_title('Temperature over the year in the north')
    ax.set_xlabel('month of the year')
    ax.set_ylabel('degrees Celsius')
    ax.legend(loc='upper left')
else:
    fig, ax = plt.subplots(figsize=(7, 4.5))
    ax.bar(months, [42, 38, 51, 47, 60, 72, 80, 77, 58, 49, 44, 66], color='steelblue')
    ax.set_ylim(0, 100)
    ax.set_title('Parcels shipped each month')
    ax.set_xlabel('month')
    ax.set_ylabel('parcels in thousands')
fig.savefig(sys.argv[1])
texts = [ax.title, ax.xaxis.label, ax.yaxis.label] + ax.get_xticklabels() + \
        ax.get_yticklabels() + (ax.get_legend().get_texts() if ax.get_legend() else [])
'''

# The end of a matplotlib script: the labels in texts where the figure drew
# them, [text, x, y, turned] in points from the lower left, to argv[2].
MPL_LABELS = r'''
fig.canvas.draw()
renderer = fig.canvas.get_renderer()
scale = 72 / fig.dpi
labels = []
for text in texts:
    if not text.get_visible() or not text.get_text():
        continue
    box = text.get_window_extent(renderer)
    if box.x1 < 0 or box.x0 > fig.bbox.width or box.y1 < 0 or box.y0 > fig.bbox.height:
        continue
    labels.append([text.get_text(), box.x0 * scale, (box.y0 + box.y1) / 2 * scale,
                   text.get_rotation() % 360 != 0])
json.dump(labels, open(sys.argv[2], 'w'))
'''


def mpl_labels(work, script, name, *args):
    """Runs a matplotlib script that ends with MPL_LABELS: its EPS, and the
    labels where it drew them."""
    ps = os.path.join(work, name + '.eps')
    where = os.path.join(work, name + '.json')
    run([python_with('matplotlib'), script, ps, where] + list(args), work)
    return ps, json.load(open(where))


def matplotlib_figure(work):
    script = write(os.path.join(work, 'mpl_figure.py'), MPL_FIGURE + MPL_LABELS)
    ps, labels = mpl_labels(work, script, 'mpl_figure')
    docs = [('matplotlib figure', ps, reading_order(labels, 4))]
    # Month charts, whose twelve x tick labels are painted first, in either
    # font type.
    for kind in ('line', 'bar'):
        for fonttype in (3, 42):
            ps, labels = mpl_labels(work, script, 'mpl_%s_%d' % (kind, fonttype), kind, str(fonttype))
            docs.append(('matplotlib %s chart, Type %d' % (kind, fonttype), ps,
                         reading_order(labels, 4)))
    return docs



# A histogram whose title's glyphs are painted from its last to its first, one
# glyphshow each, as the EPS files that readers sent paint it: the EPS that
# matplotlib writes, with the title's lines in the other order.
MPL_BACKWARDS = r"""
import sys, json, re, matplotlib
matplotlib.use('agg')
import matplotlib.pyplot as plt
import numpy as np
rng = np.random.default_rng(7)
fig, ax = plt.subplots(figsize=(6, 4.5))
ax.hist(rng.normal(100, 15, 1000), 30)
title = 'Histogram of IQ, spread 15'
ax.set_title(title)
ax.set_xlabel('Smarts')
ax.set_ylabel('Probability density')
fig.savefig(sys.argv[1])
eps = open(sys.argv[1], encoding='latin-1').read()
def backwards(m):
    lines = m.group(1).split('\n')
    return m.group(0).replace(m.group(1), '\n'.join(reversed(lines))) \
        if len(lines) == len(title) else m.group(0)
eps = re.sub(r'rotate\n((?:[^\n]* m /[^\n]* glyphshow\n?)+?)\ngrestore', backwards, eps)
open(sys.argv[1], 'w', encoding='latin-1').write(eps)
# Tick labels outside the axes' limits are not drawn.
ticks = [t for axis, (lo, hi) in ((ax.xaxis, ax.get_xlim()), (ax.yaxis, ax.get_ylim()))
         for v, t in zip(axis.get_ticklocs(), axis.get_ticklabels()) if lo <= v <= hi]
texts = [ax.title, ax.xaxis.label, ax.yaxis.label] + ticks
"""


def matplotlib_title_backwards(work):
    script = write(os.path.join(work, 'mpl_backwards.py'), MPL_BACKWARDS + MPL_LABELS)
    ps, labels = mpl_labels(work, script, 'mpl_backwards')
    if '/H glyphshow\ngrestore' not in open(ps, encoding='latin-1').read():
        raise Missing('matplotlib wrote its title otherwise than one glyphshow a glyph')
    return [('matplotlib title painted backwards', ps, reading_order(labels, 4))]

# ---------------------------------------------------------------- LaTeX with marks

# Each paragraph as LaTeX and as a reader reads the printed page: marks that
# touch their base are part of its word; spaces around relations and binary
# operators are word breaks.
MARKED = [
    (r'\section*{Marks beside their words}', 'Marks beside their words'),
    (r'A signal that starts at $V_0$ and falls to $V_1$ within $t_1$ seconds has lost '
     r'$V_0 - V_1$ volts. Water is H$_2$O, and $10^6$ is a million; the 3$^{\rm rd}$ '
     r'edition came out in 1998.',
     'A signal that starts at V0 and falls to V1 within t1 seconds has lost '
     'V0 - V1 volts. Water is H2O, and 106 is a million; the 3rd edition came out in 1998.'),
    (r'The sides satisfy $a^2 + b^2 = c^2$ in every right triangle, and the decay '
     r'$e^{-t/\tau}$ halves the amplitude after $t = 0.69\tau$. The mean '
     r'$\bar x$ of the samples $x_i$ is their sum over $n$.',
     'The sides satisfy a2 + b2 = c2 in every right triangle, and the decay '
     'e-t/\u03c4 halves the amplitude after t = 0.69\u03c4. The mean '
     'x\u0304 of the samples xi is their sum over n.'),
    (r'The trial ran for forty days.\footnote{Counted from the first visit.} Most '
     r'patients came back twice,\footnote{Some came back three times.} and the last '
     r'of them in May.',
     'The trial ran for forty days.1 Most patients came back twice,2 and the last '
     'of them in May.'),
    (r'Footnote marks and indices are set smaller and off the baseline, but they '
     r'touch the letters they belong to. A reader of the page sees $x_i$ and $y^k$ '
     r'as one word each, and $f(x) \le g(x)$ as three.',
     'Footnote marks and indices are set smaller and off the baseline, but they '
     'touch the letters they belong to. A reader of the page sees xi and yk '
     'as one word each, and f(x) \u2264 g(x) as three.'),
]
MARKED_FOOTNOTES = ['1 Counted from the first visit.', '2 Some came back three times.']


def latex_marks(work):
    need('latex', 'texlive-latex-base')
    need('dvips', 'texlive-binaries')
    d = os.path.join(work, 'marks')
    os.makedirs(d, exist_ok=True)
    # The footnote's own mark is set apart from its text by a space, as a
    # reader takes it; article's default sets it touching.
    tex = ('\\documentclass{article}\n\\pagestyle{empty}\n\\makeatletter\n'
           '\\renewcommand\\@makefntext[1]{\\noindent\\@makefnmark\\ #1}\n\\makeatother\n'
           '\\begin{document}\n' + '\n\n'.join(t for t, _ in MARKED) + '\n\\end{document}\n')
    write(os.path.join(d, 'doc.tex'), tex)
    run(['latex', '-interaction=nonstopmode', 'doc.tex'], d)
    log = open(os.path.join(d, 'doc.log'), encoding='latin-1').read()
    if '(1 page' not in log:
        raise Missing('the LaTeX article with marks is not one page')
    run(['dvips', '-q', '-o', 'doc.ps', 'doc.dvi'], d)
    truth = '\n\n'.join([t for _, t in MARKED] + MARKED_FOOTNOTES) + '\n'
    return [('LaTeX marks and inline math', os.path.join(d, 'doc.ps'), truth)]


def latex_twocolumn(work):
    need('latex', 'texlive-latex-base')
    need('dvips', 'texlive-binaries')
    d = os.path.join(work, 'twocol')
    os.makedirs(d, exist_ok=True)
    tex = wa.latex_document('OT1').replace('\\documentclass{article}',
                                           '\\documentclass[twocolumn]{article}')
    write(os.path.join(d, 'doc.tex'), tex)
    run(['latex', '-interaction=nonstopmode', 'doc.tex'], d)
    run(['dvips', '-q', '-o', 'doc.ps', 'doc.dvi'], d)
    return [('LaTeX two columns', os.path.join(d, 'doc.ps'), '\n\n'.join(wa.ARTICLE) + '\n')]


# ---------------------------------------------------------------- groff

EQN_DOCUMENT = r""".EQ
delim $$
.EN
.TL
Equations in running text
.PP
The probability $P sub k$ of $k$ events falls quickly once $k$ passes the mean,
and the samples $x sub i$ over $n$ give the mean itself.
A square $x sup 2$ grows faster than $x$ for every $x >= 1$, and the start
value $alpha sub 0$ is the angle of the first sample.
.PP
A displayed equation stands on its own line:
.EQ
E = m c sup 2
.EN
and the text goes on after it, with an index $a sub {i,j}$ and a power
$2 sup {n-1}$ inside a sentence.
.PP
""" + ("Between the equations the paragraphs are justified as usual, so that the "
       "spaces of a line are stretched to the margin. ") * 6 + "\n"


def baseline_shifts_kept(zpath):
    """groff -Z output in which the vertical moves of sub- and superscripts
    are left out, so that groff_truth keeps a mark in its base's word: a move
    within half the body size of the line's baseline is a shift off that
    baseline, larger moves start a new line."""
    out, body, vpos, base = [], None, 0, 0
    for line in open(zpath, encoding='latin-1'):
        m = re.fullmatch(r'([vV])(-?\d+)\n?', line)
        if body is None and re.fullmatch(r's\d+\n?', line):
            body = int(line[1:])
        if not m:
            out.append(line)
            continue
        vpos = int(m.group(2)) + (vpos if m.group(1) == 'v' else 0)
        if abs(vpos - base) >= 0.5 * (body or 10000):
            out.append('V%d\n' % vpos)
            base = vpos
    shifted = zpath + '.baseline'
    write(shifted, ''.join(out), 'latin-1')
    return shifted


def groff_eqn(work):
    need('groff', 'groff')
    need('eqn', 'groff-base')
    ps, _ = wa.groff_document(work, 'eqn', EQN_DOCUMENT.encode(), ['-ms', '-e'])
    truth = wa.groff_truth(baseline_shifts_kept(os.path.join(work, 'eqn.Z')), 'ps')
    return [('groff -ms with eqn', ps, truth)]


def psnup(work):
    need('psnup', 'psutils')
    src = wa.man_source('ls')
    if not src:
        raise Missing('the manual page ls(1) is missing (coreutils, man-db)')
    ps, truth = wa.groff_document(work, 'nup', src, ['-man'])
    docs = []
    for n in (2, 4):
        out = os.path.join(work, 'nup%d.ps' % n)
        run(['psnup', '-q', '-pletter', '-%d' % n, ps, out], work)
        docs.append(('psnup -%d of groff man: ls(1)' % n, out, truth))
    return docs


# ---------------------------------------------------------------- Pango and cairo

RTL_LINES = [
    '\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd, \u05d6\u05d4 \u05d8\u05e7\u05e1\u05d8 '
    '\u05d1\u05e2\u05d1\u05e8\u05d9\u05ea.',
    '\u05d4\u05d2\u05e8\u05e1\u05d4 3.14 \u05e9\u05dc Ghostscript \u05d9\u05e6\u05d0\u05d4 '
    '\u05d1\u05e9\u05e0\u05ea 2024 \u05e2\u05dd 12 \u05ea\u05d9\u05e7\u05d5\u05e0\u05d9\u05dd.',
    '\u05d4\u05de\u05e1\u05de\u05da \u05e0\u05db\u05ea\u05d1 \u05d1-PostScript '
    '\u05d5\u05e0\u05e7\u05e8\u05d0 \u05d1\u05e7\u05dc\u05d5\u05ea.',
    '\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060c '
    '\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a.',
    '\u0635\u062f\u0631 \u0627\u0644\u0625\u0635\u062f\u0627\u0631 2.5 \u0645\u0646 '
    'Pango \u0641\u064a \u0639\u0627\u0645 2023 \u0645\u0639 40 \u0635\u0641\u062d\u0629.',
    'Latin text first, then \u05e2\u05d1\u05e8\u05d9\u05ea \u05d1\u05d0\u05de\u05e6\u05e2 '
    'and the end.',
]

CJK_LINES = [
    '\u6587\u5b57\u8a8d\u8b58\u306f \u5370\u5237\u3055\u308c\u305f\u30da\u30fc\u30b8\u304b\u3089 '
    '\u6587\u7ae0\u3092 \u53d6\u308a\u51fa\u3059\u3002',
    '\u8fd9\u662f \u4e00\u4e2a \u4e2d\u6587 \u7684 \u4f8b\u5b50\uff0c\u5305\u542b 2024 '
    '\u5e74 \u7684 \u6570\u5b57\u3002',
    '\ud55c\uad6d\uc5b4\ub294 \ub2e8\uc5b4 \uc0ac\uc774\uc5d0 \ub744\uc5b4\uc4f0\uae30\ub97c '
    '\ud569\ub2c8\ub2e4.',
    'Mixed \u65e5\u672c\u8a9e and English \u3068 \u6570\u5b57 42 \u304c \u4e26\u3076\u3002',
]


def pango(work):
    need('pango-view', 'pango1.0-tools')
    docs = []
    for name, lines, font in (('rtl', RTL_LINES, 'DejaVu Sans 14'),
                              ('cjk', CJK_LINES, 'Noto Sans CJK JP 14')):
        src = write(os.path.join(work, 'pango_%s.txt' % name), '\n'.join(lines) + '\n')
        label = ('Pango Hebrew, Arabic, Latin' if name == 'rtl' else 'Pango CJK')
        # cairo's PDF sets its fonts CID-keyed.
        for kind in ('ps', 'pdf'):
            out = os.path.join(work, 'pango_%s.%s' % (name, kind))
            run(['pango-view', '-q', '--font=' + font, '--output=' + out, src], work)
            docs.append((label + (', PDF' if kind == 'pdf' else ''), out, '\n'.join(lines) + '\n'))
    return docs



# Composite fonts as CJK printer drivers write them: a Type 0 font that
# maps UCS-2 codes through the interpreter's UniJIS-UCS2-H or UniGB-UCS2-H
# onto a CIDFont of the Adobe-Japan1 or Adobe-GB1 collection, each line one
# show of the whole line, its spaces among its glyphs.
COMPOSITE_JAPANESE = [
    '\u65e5\u672c\u8a9e\u306e \u6587\u66f8\u3092 \u8aad\u3080\u3002',
    '\u6771\u4eac\u306f \u5927\u304d\u306a \u90fd\u5e02\u3067\u3059\u3002',
    '\u5370\u5237\u3055\u308c\u305f \u30da\u30fc\u30b8 2024 \u5e74 4 \u6708',
    'Mixed \u6f22\u5b57 and \u304b\u306a text',
]
COMPOSITE_CHINESE = [
    '\u8fd9\u662f \u4e00\u4e2a \u4e2d\u6587 \u7684 \u4f8b\u5b50\u3002',
    '\u5370\u5237 \u7684 \u9875\u9762 \u5305\u542b 42 \u4e2a \u5b57\u3002',
    '\u5317\u4eac \u548c \u4e0a\u6d77 \u662f \u5927 \u57ce\u5e02\u3002',
]
COMPOSITE_PROLOGUE = r"""%%!PS-Adobe-3.0
/CIDInit /ProcSet findresource begin
20 dict begin
/CIDFontName /BenchBoxes def /CIDFontType 1 def
/CIDSystemInfo 3 dict dup /Registry (Adobe) put dup /Ordering (%s) put
  dup /Supplement 0 put def
/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 -120 1000 880] def
/CIDCount 65535 def
/BuildGlyph { pop pop 1000 0 50 -100 950 850 setcachedevice
  50 -100 moveto 900 0 rlineto 0 950 rlineto closepath fill } bind def
CIDFontName currentdict end /CIDFont defineresource pop
end
/Bench /%s [/BenchBoxes /CIDFont findresource] composefont pop
/Bench findfont 14 scalefont setfont
"""


def composite_fonts(work):
    docs = []
    for name, ordering, cmap, lines in (
            ('Japanese', 'Japan1', 'UniJIS-UCS2-H', COMPOSITE_JAPANESE),
            ('Chinese', 'GB1', 'UniGB-UCS2-H', COMPOSITE_CHINESE)):
        ps = [COMPOSITE_PROLOGUE % (ordering, cmap)]
        for i, line in enumerate(lines):
            ps.append('72 %d moveto <%s> show' % (720 - 24 * i, line.encode('utf-16-be').hex()))
        ps.append('showpage')
        path = write(os.path.join(work, 'composite_%s.ps' % ordering), '\n'.join(ps) + '\n')
        docs.append(('%s in a Type 0 font (%s)' % (name, cmap), path, '\n'.join(lines) + '\n'))
    return docs


# CID-keyed TrueType: xelatex embeds DejaVu Sans as a CIDFontType 2 subset
# in Identity order, which pdftops writes as Type 42 descendants of a Type
# 0 font (level 2) or as a CIDFontType 2 under Identity-H (level 3). Its
# subset keeps no cmap and no post table, and pdftops leaves the PDF's
# ToUnicode behind: what the font itself says is all there is.
CID_TRUETYPE_LINES = [
    'Grüße aus Köln: the café serves crème brûlée every day.',
    'Ελληνικά και русский текст in one TrueType font.',
    'A third line of plain words, set in the same face.',
]
CID_TRUETYPE_TEX = r"""\documentclass{article}
\usepackage{fontspec}
\setmainfont{DejaVu Sans}
\pagestyle{empty}
\begin{document}
%s
\end{document}
"""


def cid_truetype(work):
    tex = write(os.path.join(work, 'cid_truetype.tex'),
                CID_TRUETYPE_TEX % '\n\n'.join(CID_TRUETYPE_LINES))
    run(['xelatex', '-interaction=nonstopmode', tex], work)
    pdf = os.path.join(work, 'cid_truetype.pdf')
    docs = []
    for level in ('-level2', '-level3'):
        ps = os.path.join(work, 'cid_truetype%s.ps' % level)
        run(['pdftops', level, pdf, ps], work)
        docs.append(('xelatex CID TrueType, pdftops %s' % level, ps,
                     '\n'.join(CID_TRUETYPE_LINES) + '\n'))
    return docs


# ---------------------------------------------------------------- cairo's spaces

# cairo sets each space glyph at its advance and then moves back a little
# before the next word, as a layout that shrinks its spaces asks: in
# 7.2-point Helvetica 0.08 em back, or 0.04 em where the letters are also
# set closer by 0.02 em each.
CAIRO_SPACES = r"""
import sys, cairo
lines = open(sys.argv[2], encoding='utf-8').read().split('\n')
surface = cairo.PSSurface(sys.argv[1], 612, 792)
c = cairo.Context(surface)
c.select_font_face('Helvetica')
c.set_font_size(7.2)
font = c.get_scaled_font()
y = 72
for k, line in enumerate(lines):
    if not line:
        y += 9
        continue
    back, tighter = (0.08, 0) if k % 2 == 0 else (0.04, 0.02)
    glyphs = font.text_to_glyphs(72, y, line, False)
    placed, shift = [], 0.0
    for ch, g in zip(line, glyphs):
        placed.append(cairo.Glyph(g.index, g.x - shift, g.y))
        shift += tighter * 7.2 + (back * 7.2 if ch == ' ' else 0)
    c.show_glyphs(placed)
    y += 9
surface.finish()
"""

CAIRO_SPACES_LINES = [
    'Affects: U+0061 U+00E0 U+00E1 U+00E2 and the letters after them',
    'Fixed in: version 2.4 of the shaping library, which sets each space glyph',
    'Reported by: a reader of the manual who compared the output of two viewers',
    'Status: closed, with a test that paints every letter of the alphabet twice',
    'Notes: the space is painted, and the next word starts a little before its end',
    'Workaround: none needed after the update, which every system received in May',
]


def cairo_spaces(work):
    """Text that cairo sets with its spaces followed by a small shift back."""
    py = python_with('cairo')
    src = write(os.path.join(work, 'cairo_spaces.txt'), '\n'.join(CAIRO_SPACES_LINES))
    script = write(os.path.join(work, 'cairo_spaces.py'), CAIRO_SPACES)
    ps = os.path.join(work, 'cairo_spaces.ps')
    run([py, script, ps, src], work)
    return [('cairo spaces shifted back', ps, '\n'.join(CAIRO_SPACES_LINES) + '\n')]


# ---------------------------------------------------------------- songs

# A song of two lines of music as LilyPond and abcm2ps set it: a title, the
# composer, chord names over the staff, the time signature's two digits in
# it on the first line, and the lyrics under it, one syllable a note. It
# reads title, composer, then each line's chords, the time signature from
# the top, and its lyrics; noteheads, clefs, rests and accidentals are no
# words.
LILYPOND_SONG = r"""\version "2.24.0"
\header { title = "Morning Light" composer = "Anna Field" tagline = ##f }
melody = \fixed c' { \clef treble \key d \major \time 3/4
  d4 fis a | b2 a4 | g4. fis8 e4 | d2. \break
  fis4 a b | d'2 b4 | a4. g8 e4 | r4 d2 \bar "|." }
harm = \chordmode { d2. g a:7 d fis:m g bes d }
words = \lyricmode { Over the hills the morning light comes calling me
  Down to the river where the tall willows grow }
\score { << \new ChordNames \harm \new Voice = "m" \melody
  \new Lyrics \lyricsto "m" \words >>
  \layout { \context { \Score \remove "Bar_number_engraver" } } }
"""
LILYPOND_TRUTH = ('Morning Light\nAnna Field\nD G A7 D\n3\n4\n'
                  'Over the hills the morning light comes calling me\n'
                  'F\u266fm G B\u266d D\nDown to the river where the tall willows grow\n')

ABC_SONG = """X:1
T:Evening Road
C:Tom Reed
M:3/4
L:1/4
K:G
"G"G B d|"C"c2 A|"D"B3/2 A/ G|"G"G3|
w:The road is long and the sun goes down
"Em"E G B|"Am"A2 ^c|"D7"d B A|"G"G2 z|]
w:and I walk a long way home to you
"""
ABC_TRUTH = ('Evening Road\nTom Reed\nG C D G\n3\n4\nThe road is long and the sun goes down\n'
             'Em Am D7 G\nand I walk a long way home to you\n')


def lilypond(work):
    need('lilypond', 'lilypond')
    src = write(os.path.join(work, 'song.ly'), LILYPOND_SONG)
    run(['lilypond', '--ps', '-o', 'song_ly', src], work)
    return [('LilyPond song', os.path.join(work, 'song_ly.ps'), LILYPOND_TRUTH)]


def abcm2ps(work):
    need('abcm2ps', 'abcm2ps')
    src = write(os.path.join(work, 'song.abc'), ABC_SONG)
    ps = os.path.join(work, 'song_abc.ps')
    run(['abcm2ps', '-q', '-O', ps, src], work)
    return [('abcm2ps song', ps, ABC_TRUTH)]

# ---------------------------------------------------------------- figures

GNUPLOT = r'''set terminal postscript eps enhanced "Helvetica" 14
set output "%s"
set title "Decay of two signals"
set xlabel "time in seconds"
set ylabel "amplitude" rotate by 90
set xrange [0:10]
set yrange [0:1]
set xtics 0,2,10
set ytics 0,0.25,1
set key at graph 0.95, 0.62 right top vertical
plot exp(-x/2) title "e^{-t/{/Symbol t}}", exp(-x/5) title "slow decay"
'''
# As the script lays it out: the title above the plot, the y tick labels one
# a row down the left with the key's two rows between 0.75 and 0.5, the x
# tick labels in a row below, the x label, and the rotated y label.
GNUPLOT_TRUTH = ('Decay of two signals\n1\n0.75\ne-t/\u03c4\nslow decay\n0.5\n0.25\n0\n'
                 '0 2 4 6 8 10\ntime in seconds\namplitude\n')


# gnuplot 5's own layout: a long title painted last, a key of two long
# entries at the top right (each a row of its own, between the top two y
# tick rows), the y label turned as it turns it by default, and the x label
# painted before the key.
GNUPLOT_PLOTS = r'''set terminal postscript %s enhanced "Helvetica" 14
set output "%s"
set title "Measured and computed decay of the two signals x_{1} and x_{2}"
set xlabel "time t since the start of the run in seconds"
set ylabel "amplitude of the signal in volts"
set xrange [0:10]
set yrange [0:1]
set xtics 0,2,10
set ytics 0,0.25,1
plot exp(-x/2) title "signal one, measured at the input", \
     exp(-x/5) title "signal two, computed from the model"
'''
GNUPLOT_PLOTS_TRUTH = ('Measured and computed decay of the two signals x1 and x2\n1\n'
                       'signal one, measured at the input\nsignal two, computed from the model\n'
                       '0.75\n0.5\n0.25\n0\n0 2 4 6 8 10\n'
                       'time t since the start of the run in seconds\n'
                       'amplitude of the signal in volts\n')


def gnuplot(work):
    need('gnuplot', 'gnuplot-nox')
    eps = os.path.join(work, 'gnuplot.eps')
    script = write(os.path.join(work, 'plot.gp'), GNUPLOT % eps)
    run(['gnuplot', script], work)
    docs = [('gnuplot figure', eps, GNUPLOT_TRUTH)]
    # As EPS, and as a PostScript page, which gnuplot turns to landscape.
    for name, mode in (('gnuplot_long.eps', 'eps'), ('gnuplot_long.ps', 'landscape')):
        out = os.path.join(work, name)
        script = write(os.path.join(work, name + '.gp'), GNUPLOT_PLOTS % (mode, out))
        run(['gnuplot', script], work)
        label = 'gnuplot EPS, long title and key' if mode == 'eps' else 'gnuplot PS, landscape'
        docs.append((label, out, GNUPLOT_PLOTS_TRUTH))
    return docs


DOT = r'''digraph build {
  node [shape=box, fontname="Times-Roman", fontsize=14];
  source [label="source file"];
  prelude [label="prelude text"];
  gs [label="interpreter run"];
  stream [label="report stream"];
  reader [label="word assembly"];
  text [label="plain text"];
  source -> gs [label="read by"];
  prelude -> gs;
  gs -> stream;
  stream -> reader [label="parsed"];
  reader -> text;
}
'''


def graphviz(work):
    need('dot', 'graphviz')
    src = write(os.path.join(work, 'graph.dot'), DOT)
    ps = os.path.join(work, 'graph.ps')
    run(['dot', '-Tps', '-o', ps, src], work)
    plain = run(['dot', '-Tplain', src], work).stdout.decode()
    labels = []
    for line in plain.splitlines():
        f = shlex.split(line)
        if f[0] == 'node':
            labels.append((f[6], float(f[2]) * 72, float(f[3]) * 72, False))
        elif f[0] == 'edge':
            n = int(f[3])
            rest = f[4 + 2 * n:]
            if len(rest) > 3:  # label xl yl style color
                labels.append((rest[0], float(rest[1]) * 72, float(rest[2]) * 72, False))
    return [('graphviz dot -Tps', ps, reading_order(labels, 5))]


# Text objects of a hand-made xfig drawing: (text, x, y, size, angle) in
# 1/1200 inch with y down, written in an order unlike the reading order.
FIG_TEXTS = [
    ('disk', 1500, 4200, 12, 0), ('cache', 3300, 4200, 12, 0), ('network', 5100, 4200, 12, 0),
    ('request queue', 1500, 2700, 12, 0), ('worker pool', 4200, 2700, 12, 0),
    ('clients', 2850, 1500, 12, 0), ('latency in ms', 600, 3600, 10, 90),
    ('A small service', 2400, 600, 18, 0),
]


def fig2dev(work):
    need('fig2dev', 'fig2dev')
    fig = ['#FIG 3.2', 'Portrait', 'Center', 'Inches', 'Letter', '100.00', 'Single', '-2',
           '1200 2']
    for x, y in ((1200, 4000), (3000, 4000), (4800, 4000), (1200, 2500), (3900, 2500),
                 (2550, 1300)):
        fig += ['2 2 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 5',
                '\t%d %d %d %d %d %d %d %d %d %d' % (x, y, x + 1500, y, x + 1500, y + 300,
                                                    x, y + 300, x, y)]
    for text, x, y, size, angle in FIG_TEXTS:
        fig.append('4 0 0 40 -1 0 %d %.4f 4 %d %d %d %d %s\\001' % (
            size, angle * 3.14159265 / 180, size * 12, len(text) * size * 7, x, y, text))
    src = write(os.path.join(work, 'drawing.fig'), '\n'.join(fig) + '\n')
    eps = os.path.join(work, 'drawing.eps')
    run(['fig2dev', '-L', 'eps', src, eps], work)
    labels = [(t, x, -y, a != 0) for t, x, y, _, a in FIG_TEXTS]
    return [('fig2dev drawing', eps, reading_order(labels, 10))]


def hand_plot(work):
    """A plot written by hand: axes, y ticks painted bottom-up, x ticks, a
    legend between two tick rows, and the title painted last."""
    ps = ['%!PS-Adobe-3.0 EPSF-3.0', '%%BoundingBox: 40 60 460 400', '%%EndComments',
          '/Helvetica findfont 10 scalefont setfont',
          '/rshow { dup stringwidth pop neg 0 rmoveto show } def',
          '/cshow { dup stringwidth pop 2 div neg 0 rmoveto show } def',
          '1 setlinewidth 100 100 moveto 400 100 lineto 400 350 lineto 100 350 lineto',
          'closepath stroke']
    labels = []
    ps.append('gsave 60 225 translate 90 rotate 0 0 moveto (Count per year) cshow grestore')
    for k in range(6):
        y = 100 + 50 * k
        ps.append('95 %d moveto 100 %d lineto stroke 92 %d moveto (%d) rshow' % (y, y, y - 3,
                                                                                 20 * k))
        labels.append((str(20 * k), 80, y - 3, False))
    for k in range(6):
        x = 100 + 60 * k
        ps.append('%d 100 moveto %d 95 lineto stroke %d 85 moveto (%d) cshow' % (x, x, x,
                                                                                2019 + k))
        labels.append((str(2019 + k), x, 85, False))
    ps.append('250 70 moveto (Year of harvest) cshow')
    labels.append(('Year of harvest', 250, 70, False))
    ps += ['100 120 moveto 160 190 lineto 220 230 lineto 280 260 lineto 340 300 lineto stroke',
           '[3 2] 0 setdash 100 110 moveto 220 150 lineto 400 180 lineto stroke [] 0 setdash',
           '300 325 moveto 320 325 lineto stroke 325 322 moveto (Apples sold) show',
           '300 310 moveto 320 310 lineto stroke 325 307 moveto (Pears sold) show']
    labels += [('Apples sold', 325, 322, False), ('Pears sold', 325, 307, False)]
    ps += ['/Helvetica-Bold findfont 14 scalefont setfont',
           '250 370 moveto (Fruit sold at the market) cshow', 'showpage', '%%EOF']
    labels.append(('Fruit sold at the market', 250, 370, False))
    labels.append(('Count per year', 60, 225, True))
    eps = write(os.path.join(work, 'hand_plot.eps'), '\n'.join(ps) + '\n')
    return [('hand-written EPS plot', eps, reading_order(labels, 2))]


# ---------------------------------------------------------------- headers painted last

HTML_TITLE = 'Invoice 2024-0317'
HTML_URL = 'https://shop.example.com/invoices/2024-0317'
HTML_FOOTER = 'Printed by the shipping office'
HTML_PAGES = [('Invoice 2024-0317', PARAGRAPHS[0:2]), ('Terms of delivery', PARAGRAPHS[2:4]),
              ('Terms of payment', PARAGRAPHS[4:6])]


def html2ps_headers(work):
    """html2ps pages, each of whose header (page number, address, title) is
    painted after its body and its footer."""
    need('html2ps', 'html2ps')
    html = ['<html><head><title>%s</title></head><body>' % HTML_TITLE]
    truth = []
    for n, (heading, paras) in enumerate(HTML_PAGES, 1):
        if n > 1:
            html.append('<!--NewPage-->')
        html.append('<h2>%s</h2>' % heading)
        html += ['<p>%s</p>' % p.replace('&', '&amp;').replace('<', '&lt;') for p in paras]
        truth += ['Page %d %s %s' % (n, HTML_URL, HTML_TITLE), heading] + paras + [HTML_FOOTER]
    src = write(os.path.join(work, 'invoice.html'), '\n'.join(html) + '\n</body></html>\n',
                'latin-1')
    rc = write(os.path.join(work, 'invoice.rc'),
               '@html2ps {\n  header { left: "Page $N"; center: "%s"; right: "$T"; alternate: 0; }\n'
               '  footer { center: "%s"; }\n}\n' % (HTML_URL, HTML_FOOTER))
    ps = os.path.join(work, 'html2ps.ps')
    with open(ps, 'wb') as out:
        run(['html2ps', '-f', rc, src], work, stdout=out)
    return [('html2ps pages with headers', ps, '\n'.join(truth) + '\n')]


A2PS_LINES = ['Parcel %d left at %d:%02d.' % (1000 + i, 6 + i % 12, i % 60)
              for i in range(1, 131)]


def a2ps_nup(work):
    """a2ps -4: four pages of 25 lines to a sheet, each page's title bar
    painted after its body, the sheet's header after all four."""
    need('a2ps', 'a2ps')
    src = write(os.path.join(work, 'log.txt'), '\n'.join(A2PS_LINES) + '\n')
    ps = os.path.join(work, 'a2ps4.ps')
    run(['a2ps', '-4', '-q', '-L', '25', '--header=Shipping log for March',
         '--left-footer=Depot north', '--footer=internal use', '--right-footer=sheet %s.',
         '--left-title=2024-03-17', '--center-title=log.txt', '--right-title=Page %p.',
         '-o', ps, src], work)
    truth, pages = [], [A2PS_LINES[i:i + 25] for i in range(0, len(A2PS_LINES), 25)]
    for sheet in range(0, len(pages), 4):
        truth.append('Shipping log for March')
        for n in range(sheet, min(sheet + 4, len(pages))):
            truth.append('2024-03-17 log.txt Page %d' % (n + 1))
            truth += pages[n]
        truth.append('Depot north internal use sheet %d' % (sheet // 4 + 1))
    return [('a2ps -4 sheets', ps, '\n'.join(truth) + '\n')]


# ---------------------------------------------------------------- a listing

LISTING = '''/* Counts the words of its input. */
#include <ctype.h>
#include <stdio.h>

static int is_break(int c)
{
    return c == ' ' || c == '\\t' || c == '\\n';
}

int main(void)
{
    long words = 0;
    int c, inside = 0;

    while ((c = getchar()) != EOF) {
        if (is_break(c)) {
            inside = 0;
        } else if (!inside) {
            inside = 1;
            words++;
            if (words % 1000 == 0) {
\t\tfprintf(stderr, "%ld\\n", words);
            }
        }
    }
    switch (words) {
    case 0:
        puts("no words");
        break;
    default:
        printf("%ld words\\n", words);
    }
    return 0;
}
'''


def indentation_kept(source, text):
    """How many of the source's non-blank lines the text has with the same
    indentation, counted from the smallest indentation of the text."""
    want = [(len(l.expandtabs(8)) - len(l.expandtabs(8).lstrip()), ' '.join(l.split()))
            for l in source.splitlines() if l.strip()]
    have = [l.expandtabs(8) for l in text.replace('\f', '\n').splitlines() if l.strip()]
    margin = min((len(l) - len(l.lstrip()) for l in have), default=0)
    got = [(len(l) - len(l.lstrip()) - margin, ' '.join(l.split())) for l in have]
    kept, j = 0, 0
    for indent, words in want:
        for k in range(j, len(got)):
            if got[k][1] == words:
                kept += got[k][0] == indent
                j = k + 1
                break
    return kept, len(want)


def enscript(work):
    need('enscript', 'enscript')
    src = write(os.path.join(work, 'count.c'), LISTING)
    ps = os.path.join(work, 'listing.ps')
    run(['enscript', '-q', '-B', '-p', ps, src], work)
    return [('enscript listing of C', ps, LISTING, 'listing')]


PRODUCERS = [truetype, matplotlib_text, latex_marks, groff_eqn, pango, composite_fonts, cid_truetype,
             gnuplot,
             matplotlib_figure, graphviz, fig2dev, hand_plot, latex_twocolumn, psnup, enscript,
             html2ps_headers, a2ps_nup, cairo_spaces, matplotlib_title_backwards, lilypond, abcm2ps]


# ---------------------------------------------------------------- measuring

def layout_modes(build):
    """The converter as it is, and converters in a layout mode where one exists."""
    quillon = os.path.realpath(os.path.join(build, 'quillon'))
    modes = [('quillon', lambda ps, work: run([quillon, '-utf8', ps], work,
                                              check=False).stdout)]
    probe = subprocess.run([quillon, '-layout', '-'], input=b'', capture_output=True)
    if probe.returncode == 0:
        modes.append(('quillon -layout', lambda ps, work: run(
            [quillon, '-utf8', '-layout', ps], work, check=False).stdout))
    else:
        modes.append(('quillon -layout', None))

    modes.append(('pdftotext -layout', pdftotext_layout))
    return modes


def pdftotext_layout(ps, work):
    pdf = ps + '.pdf'
    run(['ps2pdf', ps, pdf], work, check=False)
    return run(['pdftotext', '-layout', pdf, '-'], work, check=False).stdout


def main():
    args, keep, only = [], None, []
    rest = iter(sys.argv[1:])
    for a in rest:
        if a == '--keep':
            keep = next(rest)
        elif a == '--only':
            only.append(next(rest))
        else:
            args.append(a)
    build = args[0] if args else os.path.join(wa.SRC, 'build')
    work = keep or tempfile.mkdtemp(prefix='quillon-corpus-')
    os.makedirs(work, exist_ok=True)
    tools = [t for t in wa.converters(build) if t[0] != 'ps2ascii']
    tools.append(('pdftotext -layout', pdftotext_layout))
    try:
        docs = wa.made(PRODUCERS, work, only)
        for name, ps, truth, *_ in docs:
            write(os.path.join(work, os.path.basename(ps) + '.truth'), truth)
        print('%-32s %6s  %s' % ('document', 'words', '  '.join('%16s' % t for t, _ in tools)))
        for name, ps, truth, *_ in docs:
            scores, words = [], 0
            for _, convert in tools:
                acc, words = wa.accuracy(truth, visible(wa.decode(convert(ps, work))))
                scores.append(acc)
            print('%-32s %6d  %s' % (name, words, '  '.join('%16.4f' % s for s in scores)))
        listings = [d for d in docs if d[3:] == ('listing',)]
        if listings:
            print('\nlines that keep their indentation')
            for name, ps, truth, _ in listings:
                for mode, convert in layout_modes(build):
                    if convert is None:
                        print('  %-30s %-18s no such mode' % (name, mode))
                        continue
                    kept, total = indentation_kept(truth, wa.decode(convert(ps, work)))
                    print('  %-30s %-18s %d of %d' % (name, mode, kept, total))
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
