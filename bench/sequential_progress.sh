#!/usr/bin/env bash
# When `sequential` shows its progress.  On the sequential view of a large
# ISCAS'89 circuit (macro level) and files of random binary patterns, each
# run reads the program's standard output from a pipe, as a terminal or a
# script would, and notes when each progress line ("... % simulated ...")
# arrives (bench/progress_reader.py).  One row per build, pattern count and
# mode (-nodrop off and on): processor seconds (user + system, the best of
# RUNS runs), the wall seconds of that run, the number of progress lines,
# and when the first and the middle one arrived, as a fraction of that
# run's wall time (0.25 or less: the first quarter of the run).  With an
# earlier build given, its rows follow, with the ratio of processor seconds
# (earlier / this: 0.90 means this build takes 11 % longer) and whether the
# files written, the standard output (the processing-time line aside) and
# the exit status are the same ("same") or not ("DIFF", which also makes the
# script end with status 1).
# Usage: sequential_progress.sh <bindir> [earlier bindir]
# Environment: BENCH (benchmark folder), CIRCUIT (default s38584.1),
# PATTERNS (default "5000 100000"), NODROP_PATTERNS (the counts also run
# with -nodrop; default "5000": the table of detections it writes holds a
# row per pattern and node, 1.8 GB for 100,000 patterns of s38584.1),
# RUNS (default 1), SEED (default 1, of the random patterns).
set -u
[ $# -ge 1 ] || { echo "usage: $0 <bindir> [earlier bindir]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/iscas89_lib.sh"
bindir=$(cd "$1" && pwd) || exit 2
base=
if [ $# -ge 2 ]; then
  base=$(cd "$2" && pwd) || exit 2
  [ -x "$base/sequential" ] || { echo "no sequential in $base" >&2; exit 2; }
fi
require_programs "progress benchmark" import sequential seqcheck
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }
benchmark_folder
circuit=${CIRCUIT:-s38584.1}
read -r -a counts <<<"${PATTERNS:-5000 100000}"
read -r -a nodrop_counts <<<"${NODROP_PATTERNS:-5000}"
runs=${RUNS:-1}
seed=${SEED:-1}
reader=$here/progress_reader.py

enter_work_folder
failed=0
notes=()
stem=$(stem_of "$circuit")
cp "$src/$circuit.bench" "$stem.bench" || exit 2
design=${stem}_seq
synth "$bindir" "$stem" macro "$design" || { echo "import failed on $circuit" >&2; exit 2; }

# Runs sequential of a bin folder in a folder of its own, which ends with
# exactly what the program wrote; its output, exit status and figures go
# next to the folder.
run_progress() {  # bindir folder patterns [option]
  local bin=$1 dir=$2 patterns=$3
  shift 3
  rm -rf "$dir" "$dir".out "$dir".status "$dir".figures
  mkdir -p "$dir"
  cp "$design.agm" "$dir/"
  cp "$patterns" "$dir/$design.tst"
  (cd "$dir" && python3 "$reader" "../$dir.out" "$bin/sequential" "$@" "$design" >"../$dir.figures"
   echo $? >"../$dir.status")
}
same_run() {  # folder folder
  cmp -s "$1/$design.tst" "$2/$design.tst" &&
    cmp -s <(grep -av '^Time, used by process:' "$1.out") <(grep -av '^Time, used by process:' "$2.out") &&
    cmp -s "$1.status" "$2.status"
}
# The figures of the run with the least processor time: "wall cpu lines first middle".
best_of() {  # bindir folder patterns [option]
  local best= r
  for ((r = 0; r < runs; r++)); do
    run_progress "$@"
    if [ -z "$best" ] || awk -v a="$(cut -d' ' -f2 "$2.figures")" -v b="$(echo "$best" | cut -d' ' -f2)" \
         'BEGIN { exit !(a + 0 < b + 0) }'; then
      best=$(cat "$2.figures")
    fi
  done
  echo "$best"
}

echo "sequential on $circuit (sequential view, macro level), random patterns; processor seconds, best of $runs"
echo "first, middle: arrival of the first and of the middle progress line, as a fraction of the run's wall time"
printf "%-8s %8s %-7s %8s %8s %6s %6s %6s %7s %5s\n" build patterns mode cpu_s wall_s lines first middle ratio same
for n in "${counts[@]}"; do
  "$bindir/seqcheck" patterns "$design.agm" "$n" "$seed" 0 "$design.$n.patterns" >/dev/null ||
    { echo "seqcheck failed" >&2; exit 2; }
  modes=(-)
  for m in "${nodrop_counts[@]}"; do [ "$m" = "$n" ] && modes+=(-nodrop); done
  for mode in "${modes[@]}"; do
    opts=()
    [ "$mode" = -nodrop ] && opts=(-nodrop)
    read -r wall cpu lines first middle <<<"$(best_of "$bindir" this "$design.$n.patterns" "${opts[@]}")"
    printf "%-8s %8s %-7s %8s %8s %6s %6s %6s %7s %5s\n" this "$n" "$mode" "$cpu" "$wall" "$lines" "$first" "$middle" - -
    [ -n "$base" ] || { rm -rf this; continue; }
    read -r bwall bcpu blines bfirst bmiddle <<<"$(best_of "$base" earlier "$design.$n.patterns" "${opts[@]}")"
    verdict=same
    if ! same_run earlier this; then
      verdict=DIFF
      notes+=("$n patterns $mode: differs from $base")
      failed=1
    fi
    ratio=$(awk -v b="$bcpu" -v t="$cpu" 'BEGIN { if (t > 0) printf "%.2f", b / t; else print "-" }')
    printf "%-8s %8s %-7s %8s %8s %6s %6s %6s %7s %5s\n" earlier "$n" "$mode" "$bcpu" "$bwall" "$blines" "$bfirst" "$bmiddle" "$ratio" "$verdict"
    rm -rf this earlier
  done
done
finish
