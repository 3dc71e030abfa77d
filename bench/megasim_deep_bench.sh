#!/usr/bin/env bash
# megasim on deep reconvergent circuits: the n x n multipliers of
# bench/multiplier.py and the full-scan ISCAS'89 models, at macro and gate
# level.  Four parts (PARTS, default "1 2 3 4"):
#
# 1. Ratios: on one file of PATTERNS random patterns (default 1000) per
# model, the processor seconds (user + system, the best of RUNS, of three
# times RUNS for a model that analyze takes less than 0.05 s for and ten
# times below 0.01 s, the three programs taking turns) of the whole run of analyze, megasim and megasim
# -drop_faults, and the ratios megasim/analyze and drop/analyze (goal: at
# most 1.00 each).  "same" says whether megasim's file is analyze's; with
# BASELINE, "base" compares every file and the output (the time lines left
# out) of megasim, -drop_faults, -drop_faults -fault_table, -fault_stats,
# -split 2 -split_prev and -random with the baseline build's: one letter per
# mode, "=" the same, "D" different.  Models: the multipliers of
# RATIO_WIDTHS (default "32 64") and every full-scan circuit (or those named).
#
# 2. Growth with the width: for the multipliers of WIDTHS (default "8 16 24
# 32 48 64") at PATTERNS patterns, the phase times that the programs print:
# megasim's "Building topology" and "Simulating faults" and analyze's
# "Simulating", with the factor over the previous width; with BASELINE the
# baseline megasim's phases beside them.
#
# 3. Dropping once every fault is found: on the multipliers of DROP_WIDTHS
# (default "16 48") the "Simulating faults" phase of megasim -random N
# -drop_faults -no_output at 10,000 and 100,000 patterns (best of RUNS) and
# their ratio (goal: at most 2); beside them the same with the file written,
# where every pattern's fault-free values are still found and kept.
#
# 4. Topology: with BASELINE, megasim -topology -topology_file (whole and
# -split 3, also with -split_prev) on the multipliers of RATIO_WIDTHS and
# the first models of part 1 (TOPOLOGY_MODELS of them, default 8): the
# topology file and the statistics against the baseline's.
#
# Usage: megasim_deep_bench.sh <bindir> [circuit ...]   (e.g. s27 s298;
# default all full-scan circuits)
# Environment: BASELINE (bindir of the build to compare with), RUNS (default
# 3), PATTERNS, SEED (default 2026), WIDTHS, RATIO_WIDTHS, DROP_WIDTHS,
# TOPOLOGY_MODELS, PARTS, BENCH (benchmark folder).
set -u
[ $# -ge 1 ] || { echo "usage: $0 <bindir> [circuit ...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/iscas89_lib.sh"
bindir=$(cd "$1" && pwd) || exit 2
shift
require_programs "megasim deep benchmark" import analyze megasim
command -v python3 >/dev/null || { echo "python3 is needed for the multipliers" >&2; exit 2; }
benchmark_folder
runs=${RUNS:-3}
patterns=${PATTERNS:-1000}
seed=${SEED:-2026}
widths=${WIDTHS:-8 16 24 32 48 64}
ratio_widths=${RATIO_WIDTHS:-32 64}
drop_widths=${DROP_WIDTHS:-16 48}
topology_models=${TOPOLOGY_MODELS:-8}
parts=${PARTS:-1 2 3 4}
basedir=
if [ -n "${BASELINE:-}" ]; then
  basedir=$(cd "$BASELINE" && pwd) || exit 2
  for p in analyze megasim; do [ -x "$basedir/$p" ] || { echo "$p not found in $basedir" >&2; exit 2; }; done
fi
circuit_files "$src" "$@"
enter_work_folder
failed=0
notes=()

# Processor seconds (user + system, to the microsecond, as the kernel
# counts a child's) of a command run in the current folder, its output in
# `log`; sets CPU.  Returns its status.
cpu() {  # log command...
  local log=$1 out status
  shift
  # Spawned, not forked: a forked child would count the copy of python.
  out=$(python3 -c '
import os, sys
log = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
acts = [(os.POSIX_SPAWN_DUP2, log, 1), (os.POSIX_SPAWN_DUP2, log, 2), (os.POSIX_SPAWN_CLOSE, 0)]
pid = os.posix_spawnp(sys.argv[2], sys.argv[2:], os.environ, file_actions=acts)
_, status, ru = os.wait4(pid, 0)
print("%.6f %d" % (ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)))' "$log" "$@")
  CPU=${out% *}
  status=${out#* }
  return "$status"
}
lower() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b + 0 < a + 0) print b; else print a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The growth of a phase time over the previous one: "-" when either is below
# a millisecond, where it says nothing.
growth() { awk -v a="$1" -v b="$2" 'BEGIN { if (a >= 0.001 && b >= 0.001) printf "%.2f", a / b; else print "-" }'; }
# The seconds of the first "Time, used by process" line after the phase's.
phase() { awk -v p="$2" 'index($0, p) == 1 { s = 1 } s && /^Time, used by process:/ { print $5; exit }' "$1"; }
# Output without the lines that give times.
untimed() { grep -v -e '^Time, used by process:' -e 'TOTAL TIME' "$1"; }

# Makes the models of the n x n multiplier, mult<n>_macro and mult<n>_gate.
multiplier_models() {  # n
  python3 "$here/multiplier.py" "$1" >"mult$1.bench" || return 1
  local level
  for level in macro gate; do
    synth "$bindir" "mult$1" $level "mult$1_$level" || { notes+=("mult$1 $level: import failed"); failed=1; }
  done
}

# Compares megasim's files and output in the modes of part 1 with the
# baseline's on p.tst of design d; sets BASE to a letter per mode.
against_base() {  # design
  local d=$1 opts mine theirs
  BASE=""
  mkdir -p mine base
  for opts in "" "-drop_faults" "-drop_faults -fault_table" "-fault_stats" "-split 2 -split_prev" \
    "-random 3000 -random_seed $seed -drop_faults -packet_size 40"; do
    for side in mine base; do
      cp "$d.agm" "$side/"
      cp p.tst "$side/$d.tst"
    done
    (cd mine && "$bindir/megasim" $opts "$d" >out 2>&1)
    (cd base && "$basedir/megasim" $opts "$d" >out 2>&1)
    if cmp -s "mine/$d.tst" "base/$d.tst" && [ "$(untimed mine/out)" = "$(untimed base/out)" ]; then
      BASE+="="
    else
      BASE+="D"
      notes+=("$d megasim $opts: file or output differs from the baseline's")
      failed=1
    fi
  done
  rm -rf mine base
}

# One row of part 1 for design d (label and level for the row).
ratio_row() {  # label level design
  local label=$1 level=$2 d=$3 k a="" m="" dr="" nodes same=yes
  nodes=$(awk '/^STAT#/ { print $2; exit }' "$d.agm")
  "$bindir/megasim" -random "$patterns" -random_seed "$seed" "$d" >draw.log 2>&1 ||
    { notes+=("$label $level: drawing patterns failed"); failed=1; return; }
  mv "$d.tst" p.tst
  cp "$d.agm" ana.agm
  # A small model runs in a few milliseconds, where the load of the machine
  # weighs most: three times the runs below 0.05 s, ten times below 0.01 s.
  local turns=$runs
  for ((k = 0; k < turns; k++)); do
    cp p.tst ana.tst
    cpu ana.log "$bindir/analyze" ana || { notes+=("$label $level: analyze failed"); failed=1; return; }
    if [ $k = 0 ]; then
      awk -v t="$CPU" 'BEGIN { exit !(t < 0.05) }' && turns=$((3 * runs))
      awk -v t="$CPU" 'BEGIN { exit !(t < 0.01) }' && turns=$((10 * runs))
    fi
    a=$(lower "$a" "$CPU")
    cp p.tst "$d.tst"
    cpu mega.log "$bindir/megasim" "$d" || { notes+=("$label $level: megasim failed"); failed=1; return; }
    m=$(lower "$m" "$CPU")
    cmp -s "$d.tst" ana.tst || same=no
    cp p.tst "$d.tst"
    cpu drop.log "$bindir/megasim" -drop_faults "$d" || { notes+=("$label $level: megasim -drop_faults failed"); failed=1; return; }
    dr=$(lower "$dr" "$CPU")
  done
  [ $same = yes ] || { notes+=("$label $level: megasim's file differs from analyze's"); failed=1; }
  local ma da goal
  ma=$(ratio "$m" "$a") da=$(ratio "$dr" "$a")
  goal=$(awk -v m="$ma" -v d="$da" 'BEGIN { print (m != "-" && d != "-" && m <= 1 && d <= 1) ? "met" : "NOT met" }')
  BASE=-
  [ -n "$basedir" ] && against_base "$d"
  printf "%-10s %-5s %7s | %7.4f %7.4f %7.4f | %5s %5s | %-7s | %-4s | %s\n" "$label" "$level" "$nodes" "$a" "$m" "$dr" \
    "$ma" "$da" "$goal" "$same" "$BASE"
  rm -f p.tst ana.tst ana.agm "$d.tst"
}

# Runs `row label level design` on the multipliers of RATIO_WIDTHS, then on
# both levels of the first `limit` full-scan circuits.
each_model() {  # row limit
  local row=$1 limit=$2 n f level count=0
  for n in $ratio_widths; do
    multiplier_models "$n" || continue
    for level in macro gate; do
      [ -f "mult${n}_$level.agm" ] && "$row" "mult$n" $level "mult${n}_$level"
    done
    rm -f "mult$n"*
  done
  for f in "${files[@]}"; do
    [ $count -lt "$limit" ] || break
    count=$((count + 1))
    fullscan_view "$f" || continue
    for level in macro gate; do
      fullscan_model "$bindir" $level "${stem}_$level" 10 || continue
      "$row" "$circuit" $level "${stem}_$level"
      rm -f "${stem}_$level".*
    done
    rm -f "$stem"*
  done
}

part1() {
  echo "1. whole-run processor seconds at $patterns random patterns (best of $runs); goal: megasim/analyze and"
  echo "   drop/analyze at most 1.00; same: megasim's file is analyze's; base: files and output against the baseline"
  echo "   (default, -drop_faults, -drop_faults -fault_table, -fault_stats, -split 2 -split_prev, -random)"
  printf "%-10s %-5s %7s | %7s %7s %7s | %5s %5s | %-7s | %-4s | %s\n" model level nodes analyze megasim drop \
    "m/a" "d/a" goal same base
  each_model ratio_row ${#files[@]}
}

part2() {
  echo "2. phase seconds by multiplier width at $patterns random patterns (x: factor over the previous width,"
  echo "   - below a millisecond)"
  local head="%-5s %-5s %7s | %8s %6s %8s %6s | %8s %6s"
  [ -n "$basedir" ] && head+=" | %8s %8s"
  printf "$head\n" width level nodes topology x simulate x analyze x base-top base-sim
  local n level d prev_t prev_s prev_a
  for level in macro gate; do
    prev_t="" prev_s="" prev_a=""
    for n in $widths; do
      multiplier_models "$n" || continue
      d=mult${n}_$level
      [ -f "$d.agm" ] || continue
      "$bindir/megasim" -random "$patterns" -random_seed "$seed" "$d" >draw.log 2>&1 || { failed=1; continue; }
      mv "$d.tst" p.tst
      cp "$d.agm" ana.agm
      cp p.tst ana.tst
      "$bindir/analyze" ana >ana.log 2>&1
      cp p.tst "$d.tst"
      "$bindir/megasim" "$d" >mega.log 2>&1
      local t s a nodes
      t=$(phase mega.log "Building topology") s=$(phase mega.log "Simulating faults") a=$(phase ana.log "Simulating")
      nodes=$(awk '/^STAT#/ { print $2; exit }' "$d.agm")
      local row
      row=$(printf "%-5s %-5s %7s | %8.4f %6s %8.4f %6s | %8.4f %6s" "$n" $level "$nodes" "$t" \
        "$(growth "$t" "$prev_t")" "$s" "$(growth "$s" "$prev_s")" "$a" "$(growth "$a" "$prev_a")")
      if [ -n "$basedir" ]; then
        mkdir -p base
        cp "$d.agm" base/
        cp p.tst "base/$d.tst"
        (cd base && "$basedir/megasim" "$d" >mega.log 2>&1)
        row+=$(printf " | %8.4f %8.4f" "$(phase base/mega.log "Building topology")" "$(phase base/mega.log "Simulating faults")")
        rm -rf base
      fi
      echo "$row"
      prev_t=$t prev_s=$s prev_a=$a
      rm -f "mult$n"* p.tst ana.*
    done
  done
}

part3() {
  echo "3. \"Simulating faults\" of megasim -random N -drop_faults, seconds (best of $runs), with -no_output and"
  echo "   with the file written (the values of every pattern then kept); goal: with -no_output, at 100000"
  echo "   patterns within 2 times the time at 10000"
  printf "%-5s %-5s %7s | %9s %9s %6s | %-7s | %9s %9s %6s\n" width level nodes 10000 100000 ratio goal \
    "file 1e4" "file 1e5" ratio
  local n level d k cnt out
  for n in $drop_widths; do
    multiplier_models "$n" || continue
    for level in macro gate; do
      d=mult${n}_$level
      [ -f "$d.agm" ] || continue
      local t10="" t100="" f10="" f100="" t
      for ((k = 0; k < runs; k++)); do
        for cnt in 10000 100000; do
          for out in -no_output ""; do
            "$bindir/megasim" -random $cnt -random_seed "$seed" -drop_faults $out "$d" >drop.log 2>&1 ||
              { notes+=("mult$n $level: megasim -random $cnt -drop_faults $out failed"); failed=1; continue; }
            t=$(phase drop.log "Simulating faults")
            case $cnt$out in
              10000-no_output) t10=$(lower "$t10" "$t") ;;
              100000-no_output) t100=$(lower "$t100" "$t") ;;
              10000) f10=$(lower "$f10" "$t") ;;
              100000) f100=$(lower "$f100" "$t") ;;
            esac
            rm -f "$d.tst"
          done
        done
      done
      local r
      r=$(ratio "$t100" "$t10")
      printf "%-5s %-5s %7s | %9.4f %9.4f %6s | %-7s | %9.4f %9.4f %6s\n" "$n" $level \
        "$(awk '/^STAT#/ { print $2; exit }' "$d.agm")" "$t10" "$t100" "$r" \
        "$(awk -v r="$r" 'BEGIN { print (r != "-" && r <= 2) ? "met" : "NOT met" }')" "$f10" "$f100" "$(ratio "$f100" "$f10")"
    done
    rm -f "mult$n"*
  done
}

# The topology file and statistics of design d against the baseline's.
topology_row() {  # label level design
  local label=$1 level=$2 d=$3 opts same=""
  for opts in "" "-split 3" "-split 3 -split_prev"; do
    mkdir -p mine base
    cp "$d.agm" mine/
    cp "$d.agm" base/
    (cd mine && "$bindir/megasim" -topology -topology_file topo.txt $opts "$d" >out 2>&1)
    (cd base && "$basedir/megasim" -topology -topology_file topo.txt $opts "$d" >out 2>&1)
    if cmp -s mine/topo.txt base/topo.txt && [ "$(untimed mine/out)" = "$(untimed base/out)" ]; then
      same+="="
    else
      same+="D"
      notes+=("$label $level megasim -topology $opts: file or statistics differ from the baseline's")
      failed=1
    fi
    rm -rf mine base
  done
  printf "%-10s %-5s | %s\n" "$label" $level "$same"
}

part4() {
  [ -n "$basedir" ] || { echo "4. topology: no BASELINE given, skipped"; return; }
  echo "4. megasim -topology -topology_file against the baseline (whole, -split 3, -split 3 -split_prev)"
  each_model topology_row "$topology_models"
}

for part in $parts; do
  case $part in
    1) part1 ;;
    2) part2 ;;
    3) part3 ;;
    4) part4 ;;
  esac
  echo
done
finish
