#!/usr/bin/env bash
# Counts the machine instructions of a whole demo process, start-up included,
# beside those of bench/transcript.c built with gcc -O2, both under callgrind
# in the same environment. Instruction counts repeat from run to run, unlike
# times, but they grow with the size of the environment: compare them only
# side by side, as here.
#
# With --fail-above RATIO it exits 1 when the demo costs more than RATIO times
# the C baseline (CI's guard on the demo's cost).
#
#   bench/demo_cost.sh [--fail-above RATIO] [demo binary, default build/release/demo/demo]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=""
if [ "${1:-}" = --fail-above ]; then
  limit=$2
  shift 2
fi
demo=${1:-$here/../build/release/demo/demo}
for tool in valgrind gcc; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0 needs $tool (Debian: apt-get install $tool)" >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

gcc -O2 -o "$scratch/transcript" "$here/transcript.c"
gcc -O2 -static -o "$scratch/floor" "$here/floor.c"

# Both must print the same transcript; only the addresses may differ.
masked() { "$1" | sed 's/0x[0-9a-f]*/0x?/g'; }
if ! diff <(masked "$demo") <(masked "$scratch/transcript") >/dev/null; then
  echo "the C baseline and the demo print different transcripts" >&2
  exit 1
fi

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
baseline=$(instructions "$scratch/transcript")
ours=$(instructions "$demo")
floor=$(instructions "$scratch/floor")
if ! [[ $baseline =~ ^[0-9]+$ && $ours =~ ^[0-9]+$ && $floor =~ ^[0-9]+$ ]]; then
  echo "callgrind gave no instruction count" >&2
  exit 1
fi
echo "instructions of the whole process, demo: $demo"
printf '%-40s %10s\n' "C baseline (gcc -O2, stdio)" "$baseline" "demo" "$ours" \
  "floor (static, 64 writes, nothing else)" "$floor"
awk -v ours="$ours" -v baseline="$baseline" -v floor="$floor" 'BEGIN {
  printf "%-40s %10.2f\n", "demo / C baseline", ours / baseline
  printf "%-40s %10.2f\n", "floor / C baseline", floor / baseline
}'
if [ -n "$limit" ] &&
  ! awk -v ours="$ours" -v baseline="$baseline" -v limit="$limit" \
    'BEGIN { exit !(ours <= limit * baseline) }'; then
  echo "the demo costs more than $limit times the C baseline" >&2
  exit 1
fi
