#!/usr/bin/python3
"""Writes the fixtures in ps/ that carry glyphs of DejaVu Sans
(fonts-dejavu-core), through python3-fonttools: a Type 42 subset with
FontMatrix [1 0 0 1 0 0] and the TrueType's own FontBBox, as pdftops,
ps2write and matplotlib write TrueType fonts; and Type 3 fonts of the usual
1000 units per em with DejaVu's Hebrew and Arabic outlines and uniXXXX glyph
names, so that the right-to-left cases stand apart from the Type 42 one.
Run it again to remake them (and their UTF-8 truths; the Latin-1 .txt
beside each is kept by hand).

Usage: tests/data/make_fonts.py
"""
import binascii
import io
import os
import struct
import textwrap

from fontTools import subset
from fontTools.agl import UV2AGL
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

HERE = os.path.join(os.path.dirname(os.path.realpath(__file__)), 'ps')
DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'


def type42(name, text, codes):
    """PostScript that defines font name with the glyphs of text; codes maps
    a byte above 127 to the character it stands for, the rest are ASCII."""
    opts = subset.Options()
    opts.glyph_names = True
    opts.notdef_outline = True
    opts.layout_features = []
    opts.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'kern', 'FFTM', 'post']
    opts.name_IDs = []
    font = TTFont(DEJAVU)
    sub = subset.Subsetter(opts)
    sub.populate(text=text + ''.join(codes.values()))
    sub.subset(font)
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    head = font['head']
    buf = io.BytesIO()
    font.save(buf)
    data = binascii.hexlify(buf.getvalue()).decode()

    def glyph(uv):
        return UV2AGL.get(uv, 'uni%04X' % uv)

    out = ['11 dict begin', '/FontName /%s def' % name, '/FontType 42 def', '/PaintType 0 def',
           '/FontMatrix [1 0 0 1 0 0] def',
           '/FontBBox [%d %d %d %d] def' % (head.xMin, head.yMin, head.xMax, head.yMax),
           '/Encoding StandardEncoding 256 array copy def']
    for code, ch in sorted(codes.items()):
        out.append('Encoding %d /%s put' % (code, glyph(ord(ch))))
    out.append('/CharStrings %d dict dup begin' % (len(cmap) + 1))
    out.append('/.notdef 0 def')
    for uv, g in sorted(cmap.items()):
        out.append('/%s %d def' % (glyph(uv), order.index(g)))
    out += ['end readonly def', '/sfnts [', '<']
    out += [data[i:i + 72] for i in range(0, len(data), 72)]
    out += ['00>', '] def', 'currentdict end', '/%s exch definefont pop' % name]
    return out


class PathPen(BasePen):
    """PostScript path operators of a glyph, scaled to 1000 units per em."""

    def __init__(self, glyphs, scale):
        super().__init__(glyphs)
        self.ops, self.scale = [], scale

    def _xy(self, *points):
        return ' '.join('%d %d' % (round(x * self.scale), round(y * self.scale))
                        for x, y in points)

    def _moveTo(self, p):
        self.ops.append(self._xy(p) + ' m')

    def _lineTo(self, p):
        self.ops.append(self._xy(p) + ' l')

    def _curveToOne(self, p1, p2, p3):
        self.ops.append(self._xy(p1, p2, p3) + ' c')

    def _closePath(self):
        self.ops.append('h')


def type3(name, text, codes):
    """PostScript that defines a Type 3 font name in the usual glyph space of
    1000 units per em, whose glyphs are DejaVu Sans's outlines for text;
    codes as for type42."""
    font = TTFont(DEJAVU)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    scale = 1000 / font['head'].unitsPerEm
    out = ['12 dict begin', '/FontName /%s def' % name, '/FontType 3 def',
           '/FontMatrix [0.001 0 0 0.001 0 0] def', '/FontBBox [-50 -300 1100 900] def',
           '/Encoding StandardEncoding 256 array copy def']
    for code, ch in sorted(codes.items()):
        out.append('Encoding %d /%s put' % (code, 'uni%04X' % ord(ch)))
    chars = sorted(set(text + ''.join(codes.values())))
    out.append('/CharProcs %d dict dup begin' % (len(chars) + 1))
    out.append('/.notdef { 500 0 setcharwidth } def')
    for ch in chars:
        g = cmap[ord(ch)]
        pen = PathPen(glyphs, scale)
        glyphs[g].draw(pen)
        width = round(font['hmtx'][g][0] * scale)
        name_ = UV2AGL.get(ord(ch), 'uni%04X' % ord(ch)) if ord(ch) < 128 else 'uni%04X' % ord(ch)
        out.append('/%s { %d 0 -50 -300 1100 900 setcachedevice' % (name_, width))
        out += textwrap.wrap(' '.join(pen.ops) + (' fill' if pen.ops else ''), 76)
        out.append('} def')
    out += ['end def',
            '/m /moveto load def /l /lineto load def /c /curveto load def',
            '/h /closepath load def',
            '/BuildGlyph { exch begin CharProcs exch 2 copy known not { pop /.notdef } if',
            '  get exec end } def',
            '/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def',
            'currentdict end', '/%s exch definefont pop' % name]
    return out


# The CIDFontType 2 fixture: fonts of no character collection (Identity,
# as pdftops and office drivers write CID-keyed TrueType) that the reader
# reads through their own tables. All share one sfnts but its first string,
# the table directory, which points "cmap" at a format 4 or a format 12
# table, or names a table no reader looks for, to hide it.
CID_LINES = [('CidCmap4', 'cmap4', 'identity', 'Grüße aus Köln'),
             ('CidCmap12', 'cmap12', 'reverse', 'Kölner Grüße'),
             ('CidPost', 'post', 'array', 'Große GROẞE Köln'),
             ('CidUnicode', 'cmap4', 'unicode', 'Öl für Kassel'),
             ('CidNone', 'none', 'integer', 'Köln')]


def sfnt(tables):
    """An sfnt of the tables (tag -> bytes) in that order: the directory,
    then each table on a 4-byte boundary; checksums are not read."""
    n = len(tables)
    offset = 12 + 16 * n
    directory = struct.pack('>IHHHH', 0x00010000, n, 0, 0, 0)
    body = b''
    for tag, data in tables:
        directory += struct.pack('>4sIII', tag.encode(), 0, offset + len(body), len(data))
        body += data + b'\0' * (-len(data) % 4)
    return directory, body


def cid_truetype():
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
    text = ''.join(line for _, _, _, line in CID_LINES)
    opts = subset.Options()
    opts.glyph_names = True
    opts.notdef_outline = True
    opts.hinting = False
    opts.layout_features = []
    opts.name_IDs = []
    font = TTFont(DEJAVU)
    sub = subset.Subsetter(opts)
    sub.populate(text=text)
    sub.subset(font)
    best = dict(font.getBestCmap())
    order = font.getGlyphOrder()

    def cmap(fmt, platform, encoding, extra):
        table = newTable('cmap')
        table.tableVersion = 0
        st = CmapSubtable.newSubtable(fmt)
        st.platformID, st.platEncID, st.language = platform, encoding, 0
        st.cmap = {**best, **extra}
        table.tables = [st]
        return table.compile(font)

    # A second character for K: the lowest is read.
    four = cmap(4, 3, 1, {0x212A: best[ord('K')]})
    twelve = cmap(12, 3, 10, {0x1D5AA: best[ord('K')]})
    buf = io.BytesIO()
    font.save(buf)
    saved = TTFont(io.BytesIO(buf.getvalue()))
    tables = [(tag, saved.reader[tag]) for tag in ('head', 'hhea', 'maxp', 'hmtx', 'loca', 'glyf', 'post')]
    tables += [('cmap', four), ('cmaq', twelve)]
    directory, body = sfnt(tables)
    head = font['head']

    def hidden(**tags):
        d = bytearray(directory)
        for k in range(len(tables)):
            at = 12 + 16 * k
            tag = d[at:at + 4].decode()
            if tag in tags:
                d[at:at + 4] = tags[tag].encode()
        return bytes(d)

    def hexes(data):
        h = binascii.hexlify(data).decode()
        return [h[i:i + 72] for i in range(0, len(h), 72)]

    # The tables span the strings, each of which ends in a byte of padding.
    out = ['/CidData [']
    for i in range(0, len(body), 998):
        out += ['<'] + hexes(body[i:i + 998] + b'\0') + ['>']
    out += ['] def']
    directories = {'cmap4': hidden(cmaq='xmaq'), 'cmap12': hidden(cmap='xmap', cmaq='cmap'),
                   'post': hidden(cmap='xmap', cmaq='xmaq'),
                   'none': hidden(cmap='xmap', cmaq='xmaq', post='xost')}
    count = len(order)
    reverse = b''.join(struct.pack('>H', count - 1 - cid) for cid in range(count))
    identity = b''.join(struct.pack('>H', cid) for cid in range(count))
    body_ps = []
    for k, (name, which, cidmap, line) in enumerate(CID_LINES):
        # Glyph g is CID g, or count - 1 - g; an integer CIDMap with a cmap
        # paints each CID as the character it is.
        to_cid = {'identity': lambda g, ch: g, 'integer': lambda g, ch: g,
                  'unicode': lambda g, ch: ord(ch)}.get(cidmap, lambda g, ch: count - 1 - g)
        if cidmap in ('integer', 'unicode'):
            cidmap_ps = ['0']
        else:
            data = identity if cidmap == 'identity' else reverse
            half = count // 2 * 2
            parts = [data[:half], data[half:]] if cidmap == 'array' else [data]
            cidmap_ps = ['['] if cidmap == 'array' else []
            for part in parts:
                cidmap_ps += ['<'] + hexes(part) + ['>']
            cidmap_ps += [']'] if cidmap == 'array' else []
        out += ['20 dict begin', '/CIDFontName /%s def' % name, '/CIDFontType 2 def',
                '/FontType 42 def',
                '/CIDSystemInfo 3 dict dup /Registry (Adobe) put dup /Ordering (Identity) put',
                '  dup /Supplement 0 put def',
                '/GDBytes 2 def', '/CIDCount %d def' % count, '/CIDMap'] + cidmap_ps + [
                'def', '/FontMatrix [1 0 0 1 0 0] def',
                '/FontBBox [%d %d %d %d] def' % (head.xMin, head.yMin, head.xMax, head.yMax),
                '/PaintType 0 def', '/Encoding [] def',
                '/CharStrings 1 dict dup /.notdef 0 put def',
                '/sfnts [ <'] + hexes(directories[which]) + ['> CidData aload pop ] def',
                'CIDFontName currentdict end /CIDFont defineresource pop',
                '/%s-H /Identity-H [/%s /CIDFont findresource] composefont pop' % (name, name)]
        cids = ''.join('%04x' % to_cid(order.index(best[ord(ch)]), ch) for ch in line)
        body_ps += ['/%s-H findfont 14 scalefont setfont' % name,
                    '72 %d moveto <%s> show' % (700 - 24 * k, cids)]
    return out + body_ps


def ps_bytes(text, codes):
    back = {ch: code for code, ch in codes.items()}
    out = []
    for ch in text:
        b = back.get(ch, ord(ch))
        out.append('\\' + ch if ch in '()\\' else chr(b) if 32 <= b < 127 else '\\%03o' % b)
    return '(' + ''.join(out) + ')'


def rtl(ch):
    return '\u0590' <= ch <= '\u08ff' or '\ufb1d' <= ch <= '\ufeff'


def runs(line):
    """Runs of a right-to-left line in logical order, each (text, rtl); a
    space belongs to the right-to-left side."""
    out = []
    for ch in line:
        r = rtl(ch) or ch == ' '
        if out and out[-1][1] == r:
            out[-1][0] += ch
        else:
            out.append([ch, r])
    return out


def leftward(line, codes):
    """A right-to-left line painted from the right margin in logical order:
    each right-to-left glyph placed leftward of the last, each
    left-to-right run as one string at its place."""
    out = []
    for text, r in runs(line):
        for piece in (text if r else [text]):
            out.append('%s L' % ps_bytes(piece, codes))
    return out


def in_runs(line, codes):
    """A right-to-left line of runs painted as cairo paints it: run after
    run from the left, each left-to-right run as one string, each
    right-to-left one glyph by glyph leftward from its right end."""
    out = []
    for text, r in reversed(line):
        if r:
            step = 'currentpoint exch %s stringwidth pop add exch moveto' % ps_bytes(text, codes)
            out += [step] + ['%s L' % ps_bytes(ch, codes) for ch in text] + [step]
        else:
            out.append('%s show' % ps_bytes(text, codes))
    return out


def visual(line):
    """The glyphs of a right-to-left line in visual order, left to right."""
    order = []
    for text, r in runs(line):
        order.append(text[::-1] if r else text)
    return ''.join(reversed(order))


HEBREW = ['\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd',
          '\u05d4\u05d2\u05e8\u05e1\u05d4 3.14 \u05e9\u05dc Ghostscript '
          '\u05d7\u05d3\u05e9\u05d4']
# Arabic as Pango paints it: presentation forms (seen initial, lam-alef
# final, meem isolated; ain initial, lam, yeh, kaf medial, meem final).
ARABIC_FORMS = '\ufeb3\ufefc\ufee1 \ufecb\ufee0\ufef4\ufedc\ufee2 2024'
ARABIC = '\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645 2024'
# A Hebrew prefix joined by a hyphen to a Latin word, after Hebrew words and
# before them, and one set apart by a space, as runs in logical order, the
# hyphen on the right-to-left side.
PREFIXED = [[('\u05d4\u05de\u05e1\u05de\u05da \u05e0\u05db\u05ea\u05d1 \u05d1-', True),
             ('TeX', False)],
            [('\u05d1-', True), ('TeX', False),
             (' \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd', True)],
            [('\u05e0\u05db\u05ea\u05d1 \u05d1 ', True), ('TeX', False)]]
LEFTWARD = ['/L { dup stringwidth pop neg 0 rmoveto currentpoint 3 -1 roll show moveto } def']


def hebrew_lines(lines, x, paint, codes):
    """The body of a Hebrew fixture: line k from (x, 700 - 20k), as paint
    paints it."""
    body = ['/DejaVuSans-Hebrew findfont 14 scalefont setfont'] + LEFTWARD
    for k, line in enumerate(lines):
        body.append('%d %d moveto' % (x, 700 - 20 * k))
        body += paint(line, codes)
    return body


def codes_for(text):
    chars = sorted({ch for ch in text if ord(ch) > 127})
    return {128 + k: ch for k, ch in enumerate(chars)}


def write(name, comment, lines, truth):
    with open(os.path.join(HERE, name + '.ps'), 'w') as f:
        f.write('\n'.join(['%!PS'] + ['% ' + c for c in comment] + lines + ['showpage']) + '\n')
    with open(os.path.join(HERE, name + '.utf8'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(truth) + '\n\f\n')


def main():
    text = ['Type 42 words in a font of 2048 units per em.', 'A second line, here.']
    write('type42_unit_em',
          ['A Type 42 font as pdftops and ps2write write a TrueType font: FontMatrix',
           '[1 0 0 1 0 0], a glyph space of one unit per em, and a FontBBox in the',
           "TrueType's own 2048 units per em. Its sfnts hold a subset of DejaVu Sans",
           '(Bitstream Vera licence); made by make_fonts.py.'],
          type42('DejaVuSans-Subset', ''.join(text), {}) +
          ['/DejaVuSans-Subset findfont 12 scalefont setfont',
           '72 700 moveto %s show' % ps_bytes(text[0], {}),
           '72 684 moveto %s show' % ps_bytes(text[1], {})], text)

    codes = codes_for(''.join(HEBREW))
    font = type3('DejaVuSans-Hebrew', ''.join(HEBREW), codes)
    body = hebrew_lines(HEBREW, 400, leftward, codes)
    write('rtl_leftward',
          ['Hebrew as Pango and cairo paint it: from the right margin in logical',
           'order, each glyph placed leftward of the one before; a number and a',
           'Latin word inside run left to right. Made by make_fonts.py.'],
          font + body, HEBREW)

    body = ['/DejaVuSans-Hebrew findfont 14 scalefont setfont']
    for k, line in enumerate(HEBREW):
        body.append('72 %d moveto %s show' % (700 - 20 * k, ps_bytes(visual(line), codes)))
    write('rtl_visual',
          ['Hebrew painted left to right in visual order, one string a line, as a',
           'PDF converter may write it: it reads in logical order. Made by',
           'make_fonts.py.'],
          font + body, HEBREW)

    lines = [''.join(text for text, _ in line) for line in PREFIXED]
    codes = codes_for(''.join(lines))
    body = hebrew_lines(PREFIXED, 200, in_runs, codes)
    write('rtl_prefix',
          ['A Hebrew prefix joined by a hyphen to a Latin word reads as one word,',
           'and one set apart by a space as two: the Latin word painted first,',
           'then the Hebrew from its right end leftward, glyph by glyph, as cairo',
           'paints a line. Made by make_fonts.py.'],
          type3('DejaVuSans-Hebrew', ''.join(lines), codes) + body, lines)

    codes = codes_for(ARABIC_FORMS)
    body = ['/DejaVuSans-Arabic findfont 14 scalefont setfont'] + LEFTWARD
    body.append('400 700 moveto')
    body += leftward(ARABIC_FORMS, codes)
    write('arabic_forms',
          ['Arabic in presentation forms, placed leftward glyph by glyph, with a',
           'number: it reads as its letters in logical order. Made by make_fonts.py.'],
          type3('DejaVuSans-Arabic', ARABIC_FORMS, codes) + body, [ARABIC])

    write('cid_truetype',
          ['CIDFontType 2 fonts in Identity order under Identity-H, as pdftops and',
           'office printer drivers write CID-keyed TrueType: their CIDs say',
           'nothing, and each reads through its own sfnts: a format 4 cmap with an',
           'identity CIDMap string, a format 12 cmap with another, a post table of',
           'glyph names with a CIDMap array, a format 4 cmap with an integer',
           'CIDMap, under which the interpreter paints each CID as the character',
           'it is, and one with neither, unknown. A',
           'subset of DejaVu Sans (Bitstream Vera licence); made by make_fonts.py.'],
          cid_truetype(), [line for _, _, _, line in CID_LINES[:-1]] + ['####'])


if __name__ == '__main__':
    main()
