#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Counts the machine instructions of whole demo processes, start-up included,
# beside those of bench/transcript.c built with gcc -O2, linked dynamically
# and statically, and of the floor (bench/floor.c), all under callgrind in the
# same environment. Each demo is reported as static or dynamic, read from its
# program headers: a dynamic one names an interpreter, the dynamic loader.
#
# Every program runs with an empty environment. glibc's start-up reads the
# whole environment, at several hundred instructions a variable, the same for
# every program; in a shell's environment that adds tens of thousands to each
# count and pulls every ratio towards 1, by an amount that differs from one
# machine to the next. Empty, the counts repeat on any machine of a kind.
# With --keep-environment they run in the caller's environment instead.
#
# With --fail-above RATIO it exits 1 when a demo costs more than RATIO times
# the statically linked C program (CI's guard on the demo's cost), or when
# there is no static C library to build that program with.
#
#   bench/demo_cost.sh [--keep-environment] [--fail-above RATIO] [demo binary...]
#
# The demo binary defaults to build/release/demo/demo; give a static and a
# dynamic build to compare both in one run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=""
environment=(env -i)
while [ $# -gt 0 ]; do
  case $1 in
    --fail-above) limit=$2; shift 2 ;;
    --keep-environment) environment=(); shift ;;
    *) break ;;
  esac
done
demos=("$@")
if [ ${#demos[@]} -eq 0 ]; then
  demos=("$(cd "$here/.." && pwd)/build/release/demo/demo")
fi
for tool in valgrind gcc readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0 needs $tool (Debian: apt-get install valgrind gcc binutils)" >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

linkage() {
  if readelf --program-headers --wide "$1" | grep -q INTERP; then echo dynamic; else echo static; fi
}

labels=()
programs=()
measure() {
  labels+=("$1")
  programs+=("$2")
}

gcc -O2 -o "$scratch/c_dynamic" "$here/transcript.c"
measure "C, gcc -O2, dynamic" "$scratch/c_dynamic"
# The static programs need glibc's static library, which not every machine has.
have_static=1
if gcc -O2 -static -o "$scratch/c_static" "$here/transcript.c" 2>/dev/null &&
  gcc -O2 -static -o "$scratch/floor" "$here/floor.c" 2>/dev/null; then
  measure "C, gcc -O2 -static" "$scratch/c_static"
else
  have_static=0
  echo "no static C library here (Debian: libc6-dev): the static C program and the floor" \
    "are left out" >&2
fi

# Each must print the C program's transcript; only the addresses may differ.
masked() { "$1" | sed 's/0x[0-9a-f]*/0x?/g'; }
for demo in "${demos[@]}"; do
  if ! diff <(masked "$demo") <(masked "$scratch/c_dynamic") >/dev/null; then
    echo "the C program and $demo print different transcripts" >&2
    exit 1
  fi
  measure "demo, $(linkage "$demo"): $demo" "$demo"
done
if [ "$have_static" -eq 1 ]; then
  measure "floor: static, 64 writes, nothing else" "$scratch/floor"
fi

counts=()
for program in "${programs[@]}"; do
  count=$("${environment[@]}" "$(command -v valgrind)" --tool=callgrind \
    --callgrind-out-file=/dev/null "$program" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  if ! [[ $count =~ ^[0-9]+$ ]]; then
    echo "callgrind gave no instruction count for $program" >&2
    exit 1
  fi
  counts+=("$count")
done

c_dynamic=${counts[0]}
c_static=${counts[1]}
[ "$have_static" -eq 1 ] || c_static=""
echo "instructions of the whole process, in $([ ${#environment[@]} -gt 0 ] && echo "an empty" || echo "this") environment"
printf '%-60s %12s %12s %12s\n' program instructions "/ C dynamic" "/ C static"
for i in "${!programs[@]}"; do
  awk -v label="${labels[$i]}" -v count="${counts[$i]}" -v dyn="$c_dynamic" -v sta="$c_static" \
    'BEGIN { printf "%-60s %12d %12.2f %12s\n", label, count, count / dyn,
             sta == "" ? "-" : sprintf("%.2f", count / sta) }'
done

status=0
if [ -n "$limit" ]; then
  if [ "$have_static" -eq 0 ]; then
    echo "no static C program to hold the demo to" >&2
    exit 1
  fi
  for i in "${!programs[@]}"; do
    [[ ${labels[$i]} == demo,* ]] || continue
    if ! awk -v ours="${counts[$i]}" -v base="$c_static" -v limit="$limit" \
      'BEGIN { exit !(ours <= limit * base) }'; then
      echo "${labels[$i]} costs more than $limit times the static C program" >&2
      if [ "$(linkage "${programs[$i]}")" = dynamic ]; then
        echo "  (it is linked dynamically; the guard is meant for a static demo, which" \
          "needs static C and C++ runtimes: Debian's libc6-dev and libstdc++-12-dev)" >&2
      fi
      status=1
    fi
  done
fi
exit "$status"
