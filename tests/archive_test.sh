#!/bin/bash
# The README's recipes for a tree of documents, taken from README.md and run
# as written on a tree made here: every text as quillon alone gives it, no
# text for the broken document, the failure in the job log and nowhere else,
# a resumed run that converts only what is left, and nothing left behind.
# Usage: tests/archive_test.sh build-dir source-dir   (needs parallel, rsync)
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
scratch=$(mktemp -d)
group=
trap '[ -z "$group" ] || kill -KILL -- -"$group" 2> /dev/null; rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The section's code blocks, one file each, in their order.
awk -v dir="$scratch" '
  /^## / { here = ($0 == "## Converting a tree of documents"); next }
  !here { next }
  /^    / { if (!open) { n++; open = 1 } print substr($0, 5) > (dir "/block" n); next }
  { open = 0 }
' "$src/README.md"
block() {  # block N WORD: the Nth block's file, after a look that it is the one meant
  grep -qF -- "$2" "block$1" 2>/dev/null || fail "README block $1 does not hold '$2'"
  echo "block$1"
}
local_run=$(block 1 "--resume-failed")
listing=$(block 2 "-exec sh")
other_root=$(block 3 "../text/")
remote_run=$(block 4 "--transferfile")
with_xargs=$(block 5 "xargs -0")

# The manual page shows the local recipe; it must not drift from the README.
awk '/^\.EX/ { ex = ""; on = 1; next } /^\.EE/ { on = 0; if (ex ~ /convert\.log/) printf "%s", ex; next }
     on { ex = ex $0 "\n" }' "$src/man/quillon.1" |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' > man-recipe
cmp -s man-recipe "$local_run" || { diff man-recipe "$local_run" >&2; fail "quillon(1) and README recipes differ"; }

# quillon as the recipes find it on PATH, noting each document it is given.
mkdir bin tmp home
# A lock keeps each record whole: bash writes a name with a newline in two
# pieces, between which another job's record would land.
cat > bin/quillon <<EOF
#!/bin/bash
exec 9>> "$scratch/calls"
flock 9
printf '%s\\0' "\${@: -1}" >&9  # the document, after the options
exec 9>&-
exec -a quillon "$build/quillon" "\$@"
EOF
chmod +x bin/quillon
# parallel keeps files of its own under HOME.
export PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp" HOME="$scratch/home"
# More jobs at once than this machine may have cores.
export PARALLEL="-j 32"

document() {  # document PATH WORD: two pages that name the word
  mkdir -p "$(dirname "$1")"
  printf '%%!PS\n/Times-Roman findfont 12 scalefont setfont\n72 720 moveto (%s on page one) show\n72 700 moveto (a second line) show showpage\n72 720 moveto (%s on page two) show showpage\n' "$2" "$2" > "$1"
}
broken=reports/old\ notes/broken\ doc.ps
break_it() { printf '%%!PS\n/Times-Roman findfont 12 scalefont setfont\n72 720 moveto (half) show\nnosuchoperator\nshowpage\n' > "$broken"; }
document "reports/plain/a.ps" alpha
document "reports/old notes/1994/first report.ps" beta
document "reports/old notes/it's \$HOME & \`date\`; (x).eps" gamma
document "reports/Upper/B.EPS" delta
document "reports/odd/-dash.ps" epsilon
document "reports/odd/new"$'\n'"line.ps" zeta
for i in $(seq 1 30); do document "reports/many/dir $i/doc $i.ps" "many$i"; done
# Compressed and PDF documents, as archives hold them.
document "reports/packed/c.ps" eta && gzip "reports/packed/c.ps"
document "reports/packed/D.PS" theta && xz "reports/packed/D.PS"
document "reports/packed/e.ps" iota && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite \
  -sOutputFile="reports/packed/e.pdf" "reports/packed/e.ps" && rm "reports/packed/e.ps"
# A PDF beside the PostScript it was made from: each has a text of its own.
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="reports/plain/a.pdf" "reports/plain/a.ps"
echo 'not a document' > "reports/plain/a.ps.bak"
break_it
# Each machine keeps a file in ~/.parallel/tmp, as the README asks: else
# parallel's cleanup of one job can remove that directory while another job
# makes its own in it, which fails that job.
for host in alpha beta; do mkdir -p "hosts/$host/.parallel/tmp" && : > "hosts/$host/.parallel/tmp/keep"; done
(cd reports && find . -type f -regextype egrep -iregex '.*\.(e?ps|pdf)(\.(gz|bz2|xz|z|zst))?' -print0 | sort -z) > all
[ "$(tr -cd '\0' < all | wc -c)" = 41 ] || fail "fixture: $(tr -cd "\\0" < all | wc -c) documents, not 41"
quoted_broken=$(printf '%s' "./${broken#reports/}" | parallel --shellquote)

run() {  # run NAME BLOCK [DIR]: the block in bash, from DIR (default here)
  rm -f calls
  set +e
  (cd "${3:-.}" && bash "$scratch/$2") > "$1.out" 2> "$1.err"
  status=$?
  set -e
  [ ! -s "$1.out" ] || fail "$1: wrote to standard output: $(head -3 "$1.out")"
  [ -z "$(ls -A tmp)" ] || fail "$1: left in TMPDIR: $(ls -A tmp)"
}
# Each text as quillon alone gives it, under ROOT; none for the documents
# that fail alone, which must be the broken one exactly when it is broken.
check_texts() {  # check_texts WHAT ROOT BROKEN(yes|no)
  local doc txt
  while IFS= read -r -d '' doc; do
    txt=$2/$doc.txt
    if (cd reports && "$build/quillon" -utf8 "$doc") > want 2> alone.err; then
      [ "reports/${doc#./}" != "$broken" ] || [ "$3" = no ] || fail "fixture: the broken document converts"
      [ -s want ] || fail "fixture: no text from $doc"
      [ -f "reports/$txt" ] || fail "$1: no text for $doc"
      cmp -s want "reports/$txt" || fail "$1: text of $doc differs from quillon run alone"
    else
      [ "reports/${doc#./}" = "$broken" ] || fail "$1: $doc fails alone: $(head -3 alone.err)"
      [ ! -e "reports/$txt" ] || fail "$1: a text for the failed $doc"
    fi
  done < all
  [ -z "$(find . -name '*.tmp')" ] || fail "$1: partial texts left: $(find . -name '*.tmp')"
}
same_calls() {  # same_calls WHAT FILE: quillon was given exactly these documents
  sort -z calls | cmp -s - <(sort -z "$2") || fail "$1: converted $(tr '\0' '|' < calls), not $(tr '\0' '|' < "$2")"
}
# The only messages are the broken document's, each line naming it first.
messages_name_broken() {
  local prefix="quillon: ./${broken#reports/}: "
  [ -s "$1.err" ] || fail "$1: no message for the broken document"
  awk -v p="$prefix" 'index($0, p) != 1 { print; bad = 1 } END { exit bad }' "$1.err" > stray ||
    fail "$1: messages without '$prefix' in front: $(head -3 stray)"
}

# Every document on every core: one failure, said by the exit status, the
# log and the messages.
run first "$local_run"
[ "$status" = 1 ] || fail "first: exit status $status, not 1 for one failed document"
check_texts first . yes
same_calls first all
messages_name_broken first
# One quillon over all the good documents in order writes the same texts.
good=()
: > texts
while IFS= read -r -d '' doc; do
  [ "reports/${doc#./}" != "$broken" ] || continue
  good+=("$doc")
  cat "reports/$doc.txt" >> texts
done < all
(cd reports && "$build/quillon" -utf8 "${good[@]}") > sequential
cmp -s sequential texts || fail "first: the texts differ from one run of quillon over all the documents"
(cd reports && bash "$scratch/$listing") > failed
printf '%s\n' "./${broken#reports/}" | cmp -s - failed || fail "listing: not the broken document alone: $(cat failed)"

# Interrupted as with ^C while one document never ends: no text of it, no
# interpreter and no temporary file left. Then, it and the broken document
# mended, the same command converts those two and nothing else.
endless=reports/odd/-dash.ps
printf '%%!PS\n/Times-Roman findfont 12 scalefont setfont\n72 720 moveto (forever) show\n{ } loop\n' > "$endless"
rm reports/convert.log
find reports -name '*.txt' -delete
setsid bash "$local_run" > interrupted.out 2> interrupted.err &
group=$!
others=$(( $(tr -cd '\0' < all | wc -c) - 2 ))
ready=
for _ in $(seq 1 600); do
  [ "$(find reports -name '*.txt' -printf x | wc -c)" = "$others" ] && [ -e "$endless.txt.tmp" ] &&
    grep -qF "quillon -utf8 -timeout 600 $quoted_broken " reports/convert.log && ready=1 && break
  sleep 0.1
done
[ -n "$ready" ] || fail "interrupted: the other documents were not done within a minute"
kill -INT -- -"$group"
set +e; wait "$group"; status=$?; set -e
[ "$status" != 0 ] || fail "interrupted: exit status 0"
lingering() {  # processes of the interrupted run's session: parallel, jobs, interpreters
  ps -e -o sid= -o pid= -o comm= | awk -v s="$group" '$1 == s { print $2 "(" $3 ")" }'
}
for _ in $(seq 1 300); do [ -z "$(lingering)" ] && break; sleep 0.1; done
[ -z "$(lingering)" ] || fail "interrupted: processes left: $(lingering)"
group=
[ -z "$(ls -A tmp)" ] || fail "interrupted: left in TMPDIR: $(ls -A tmp)"
[ ! -e "$endless.txt" ] || fail "interrupted: a text for the unfinished document"
awk -F'\t' -v q="quillon -utf8 -timeout 600 ./${endless#reports/} " 'index($9, q) && $7 == 0 && $8 == 0 { bad = 1 } END { exit bad }' \
  reports/convert.log || fail "interrupted: the log has the unfinished document as done"
document "$endless" "no longer endless"
document "$broken" mended
printf '%s\0' "./${endless#reports/}" "./${broken#reports/}" > resumed
run resume "$local_run"
[ "$status" = 0 ] || fail "resume: exit status $status: $(head -5 resume.err)"
check_texts resume . no
same_calls resume resumed
[ ! -s resume.err ] || fail "resume: messages: $(head -3 resume.err)"
(cd reports && bash "$scratch/$listing") > failed
[ ! -s failed ] || fail "listing after resume: $(cat failed)"

# Under another root, mirroring the tree.
break_it
rm reports/convert.log
run other-root "$other_root"
[ "$status" = 1 ] || fail "other-root: exit status $status"
check_texts other-root ../text yes
same_calls other-root all
messages_name_broken other-root

# Over "machines" reached through an ssh that runs the command here in a
# directory of its own, with the texts back through rsync.
cat > bin/fakessh <<EOF
#!/bin/bash
while [[ \$1 == -* ]]; do case \$1 in -l|-p|-o|-S|-i) shift 2;; *) shift;; esac; done
host=\$1; shift; [[ \$1 == -- ]] && shift
# As sshd does, the login's HOME and SHELL: parallel runs its remote jobs with \$SHELL.
shell=\$(getent passwd "\$(id -u)" | cut -d: -f7)
cd "$scratch/hosts/\$host" && HOME="$scratch/hosts/\$host" SHELL="\${shell:-/bin/sh}" exec bash -c "\$*"
EOF
chmod +x bin/fakessh
find reports -name '*.txt' -delete
rm reports/convert.log
# Each host's own job count, so that every host gets work.
export PARALLEL_SSH=fakessh PARALLEL=
run remote "$remote_run"
[ "$status" = 1 ] || fail "remote: exit status $status: $(head -5 remote.err)"
check_texts remote . yes
same_calls remote all
for host in alpha beta; do
  cut -f2 reports/convert.log | grep -qx "$host" || fail "remote: no job ran on $host"
  left=$(find "hosts/$host" -mindepth 1 ! -path "hosts/$host/.parallel" ! -path "hosts/$host/.parallel/tmp" \
         ! -path "hosts/$host/.parallel/tmp/keep")
  [ -z "$left" ] || fail "remote: left on $host: $left"
done
awk -F'\t' -v q="quillon -utf8 -timeout 600 $quoted_broken " 'NR > 1 && index($9, q) && $7 != 0 { found = 1 } END { exit !found }' \
  reports/convert.log || fail "remote: the log has no failure for the broken document"

# The documents without a text: the broken one, and one whose text is gone.
rm "reports/plain/a.ps.txt"
(cd reports && bash "$scratch/$listing") | sort > missing.out
printf '%s\n' "./${broken#reports/}" ./plain/a.ps | sort | cmp -s - missing.out ||
  fail "missing: listed $(cat missing.out)"

# The same with xargs.
find reports -name '*.txt' -delete
run xargs "$with_xargs" reports
[ "$status" = 123 ] || fail "xargs: exit status $status"
check_texts xargs . yes
same_calls xargs all
messages_name_broken xargs

# Runs at once in one TMPDIR, each with its own prelude files: a page with
# text in three directions, read in three orientations by turns, as
# PostScript, compressed and as a PDF, 200 of them mixed.
cat > turned.ps <<'EOF'
%!PS
/Times-Roman findfont 12 scalefont setfont
72 720 moveto (across the page) show 72 700 moveto (second line across) show
gsave 300 300 translate 90 rotate 0 0 moveto (running up the page) show
0 -14 moveto (and up again) show grestore
gsave 500 600 translate -90 rotate 0 0 moveto (running down the page) show grestore
showpage
EOF
gzip -c turned.ps > turned.ps.gz
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=turned.pdf turned.ps
options=(-portrait -landscape -landscapeOther)
documents=(turned.ps turned.ps.gz turned.pdf)
for o in "${options[@]}"; do
  for d in "${documents[@]}"; do "$build/quillon" "$o" "$d" > "want$o$d"; done
done
mkdir at-once
for i in $(seq 0 199); do
  quillon "${options[i % 3]}" "${documents[i / 3 % 3]}" > "at-once/$i" 2>> at-once.err &
done
wait
[ ! -s at-once.err ] || fail "at once: $(head -3 at-once.err)"
for i in $(seq 0 199); do
  o=${options[i % 3]} d=${documents[i / 3 % 3]}
  cmp -s "want$o$d" "at-once/$i" || fail "at once: run $i ($o $d) differs from its run alone"
done
[ -z "$(ls -A tmp)" ] || fail "at once: left in TMPDIR: $(ls -A tmp)"
echo "archive recipes: ok"
