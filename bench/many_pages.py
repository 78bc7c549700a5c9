#!/usr/bin/env python3
"""Writes a PDF of N pages (default 100000), each one line of text, all
sharing one font and one content stream under a two-level page tree, with
an exact cross-reference table: a large document that costs little to make.

Usage: bench/many_pages.py OUT.pdf [N]
"""
import sys


def main():
    out, n = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    per = 1000
    groups = (n + per - 1) // per
    # 1 catalogue, 2 root of the page tree, 3 font, 4 content, then the
    # intermediate nodes, then the pages.
    first_group, first_page = 5, 5 + groups
    objects = {
        1: b'<< /Type /Catalog /Pages 2 0 R >>',
        2: b'<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] '
           b'/Resources << /Font << /F1 3 0 R >> >> >>'
           % (b' '.join(b'%d 0 R' % (first_group + g) for g in range(groups)), n),
        3: b'<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>',
    }
    text = b'BT /F1 12 Tf 72 720 Td (One line of text on a page of many.) Tj ET'
    objects[4] = b'<< /Length %d >>\nstream\n%s\nendstream' % (len(text), text)
    for g in range(groups):
        kids = range(g * per, min(n, (g + 1) * per))
        objects[first_group + g] = b'<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>' % (
            b' '.join(b'%d 0 R' % (first_page + k) for k in kids), len(kids))
        for k in kids:
            objects[first_page + k] = b'<< /Type /Page /Parent %d 0 R /Contents 4 0 R >>' % (
                first_group + g)
    size = first_page + n
    with open(out, 'wb') as f:
        f.write(b'%PDF-1.4\n')
        offsets = []
        for k in range(1, size):
            offsets.append(f.tell())
            f.write(b'%d 0 obj\n%s\nendobj\n' % (k, objects[k]))
        xref = f.tell()
        f.write(b'xref\n0 %d\n0000000000 65535 f \n' % size)
        f.write(b''.join(b'%010d 00000 n \n' % o for o in offsets))
        f.write(b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (size, xref))


if __name__ == '__main__':
    main()
