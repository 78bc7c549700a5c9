#!/usr/bin/python3
"""Writes the small PDFs in pdf/ that show how a PDF's text is read, each
with its objects and cross-reference table laid out by hand:

- render_modes.pdf: one word in each text rendering mode (filled, stroked,
  filled and stroked, invisible as a scan's recognised text is, filled and
  used as a clip, a clip alone), each to be read once;
- type3_codes.pdf: a Type 3 font whose glyphs are named by their codes, as
  pdfTeX names those of TeX's bitmap fonts, in the T1 encoding: the
  ligature fi at 28 and the sharp s at 255 read as the letters they are
  ("five Straße").

The texts beside them (NAME.txt in ISO Latin-1, NAME.utf8) are kept by hand.
Usage: tests/data/make_pdfs.py
"""
import os

HERE = os.path.join(os.path.dirname(os.path.realpath(__file__)), 'pdf')


def write_pdf(name, objects):
    """objects: the bodies of objects 1..n; 1 is the catalog."""
    out = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (
        len(objects) + 1, xref)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out)


def stream(content):
    return b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream'


def page_objects(content, fonts):
    """Catalog, pages, one page, its content, then the fonts' objects."""
    font_refs = b' '.join(b'/F%d %d 0 R' % (i, 5 + i) for i in range(len(fonts)))
    return [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
        b'/Resources << /Font << ' + font_refs + b' >> >> >>',
        stream(content),
    ] + fonts


def render_modes():
    lines = [(0, b'filled'), (1, b'stroked'), (2, b'both'), (3, b'invisible'),
             (5, b'stroked-clip'), (7, b'clip')]
    content = b''
    for row, (mode, word) in enumerate(lines):
        content += b'q BT /F0 12 Tf %d Tr 72 %d Td (%s) Tj ET Q\n' % (mode, 700 - 20 * row, word)
    helvetica = b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'
    write_pdf('render_modes.pdf', page_objects(content, [helvetica]))


def type3_codes():
    codes = [ord(c) for c in 'Straev'] + [28, 255]
    glyph = b'500 0 0 0 400 600 d1 0 0 400 600 re f'
    procs = b' '.join(b'/a%d %d 0 R' % (c, 7 + i) for i, c in enumerate(codes))
    differences = b' '.join(b'%d /a%d' % (c, c) for c in sorted(codes))
    widths = b'[' + b' '.join(b'500' if c in codes else b'0' for c in range(256)) + b']'
    font = (b'<< /Type /Font /Subtype /Type3 /FontBBox [0 0 400 600] '
            b'/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs 6 0 R '
            b'/Encoding << /Type /Encoding /Differences [' + differences + b'] >> '
            b'/FirstChar 0 /LastChar 255 /Widths ' + widths + b' >>')
    # "five" and "Straße", of the glyphs drawn.
    text = b'(\\034ve) Tj 30 0 Td (Stra\\377e) Tj'
    content = b'BT /F0 10 Tf 72 700 Td ' + text + b' ET\n'
    objects = page_objects(content, [font])
    objects.append(b'<< ' + procs + b' >>')
    objects += [stream(glyph) for _ in codes]
    write_pdf('type3_codes.pdf', objects)


render_modes()
type3_codes()
