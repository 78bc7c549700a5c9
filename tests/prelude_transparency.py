#!/usr/bin/env python3
"""The prelude changes nothing that a job can see: each of many calls of the
redefined operators, with operands of every kind, in fonts of every kind and
on the null device, gives the same result (its error and command, the stack
it leaves, the current point) under the prelude as under the interpreter
alone. The calls are drawn from fixed seeds, so that a run is repeatable.

Usage: prelude_transparency.py RESPONSE-FILE PRELUDE [SEEDS]
"""
import os
import random
import subprocess
import sys
import tempfile

VALUES = ['0', '1', '-1', '2.5', '32', '32.0', '300', '(ab)', '(a b)', '()', '[1 2]',
          '[1 2 3 4 5 6]', '{pop pop}', '{pop pop pop}', '{}', '/a', '/space', 'null', 'true',
          '<< >>', 'mark', '(\\377)', '[]', '5 array', '<0102>', '/Times-Roman', 'currentfont',
          '[1 0 0 1 0 0]']
OPERATORS = ['show', 'ashow', 'widthshow', 'awidthshow', 'kshow', 'xshow', 'yshow', 'xyshow',
             'cshow', 'glyphshow', 'stringwidth', 'charpath', 'fill', 'stroke', 'clip',
             'newpath', 'grestore', 'rectfill', 'imagemask', 'copypage', 'erasepage',
             'scalefont setfont', 'makefont setfont', 'setfont']
SETTINGS = ['', 'newpath ', 'gsave nulldevice ', '/Symbol findfont 8 scalefont setfont ',
            '/Courier findfont [10 0 2 10 0 0] makefont setfont ']

# Each call runs in try, which prints how it ended, what it left and
# whether there is a current point; the stack is emptied after it.
HEAD = r'''%!PS
/try {
  mark exch stopped {
    $error /errorname get =only ( ) print $error /command get =only
  } { (ok) print } ifelse
  ( ) print counttomark =only ( ) print counttomark 0 gt { 0 index =only } if ( ) print
  { currentpoint pop pop (p) } stopped { (n) } if = cleartomark clear 100 100 moveto
} def
/Times-Roman findfont 10 scalefont setfont 100 100 moveto
'''


def calls(seed, count):
    r = random.Random(seed)
    for _ in range(count):
        setting = r.choice(SETTINGS)
        operands = ' '.join(r.choice(VALUES) for _ in range(r.randint(0, 7)))
        after = ' grestore' if 'gsave' in setting else ''
        yield '{ %s%s %s%s } try' % (setting, operands, r.choice(OPERATORS), after)


def results(command, path):
    run = subprocess.run(command + [path], capture_output=True, stdin=subprocess.DEVNULL,
                         timeout=120)
    # What try printed; a call that leaves try through a mark of its own
    # ends the job with the interpreter's report, which names the prelude's
    # procedures, so the comparison stops there.
    lines = (run.stdout + run.stderr).decode('latin-1').split('\n')
    end = next((i for i, line in enumerate(lines) if line.startswith('Error:')), len(lines))
    return lines[:end]


def main():
    response, prelude = sys.argv[1], sys.argv[2]
    seeds = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    alone = ['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=nullpage', '-r72']
    ours = ['sh', '-c', 'exec gs @"$0" "$1" -- "$2" 3>/dev/null', response, prelude]
    failed = passed = 0
    work = tempfile.TemporaryDirectory(prefix='quillon-transparency-')
    for seed in range(seeds):
        program = list(calls(seed, 300))
        path = os.path.join(work.name, 'calls.ps')
        with open(path, 'w') as f:
            f.write(HEAD + '\n'.join(program) + '\n')
        expected, got = results(alone, path), results(ours, path)
        for i, (a, b) in enumerate(zip(expected, got)):
            if a != b:
                failed += 1
                call = program[i] if i < len(program) else '(after the calls)'
                print('seed %d: %s\n  alone:   %s\n  prelude: %s' % (seed, call, a, b))
            else:
                passed += 1
        if len(expected) != len(got):
            failed += 1
            print('seed %d: %d results alone, %d with the prelude' % (seed, len(expected), len(got)))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
