#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What including the list costs a unit's compile, beside what the standard
# library's own list costs one that does the same work. The four units in
# bench/compile_cost/:
#   (1) list_ops.cpp           list/node.hpp: a chain built, searched, freed
#   (2) list_dump.cpp          (1) and the chain dumped after every change
#   (3) forward_list_ops.cpp   <forward_list> and <algorithm>: (1)'s work
#   (4) forward_list_dump.cpp  (3) and <iostream>: the same lines by std::cout
# Each is compiled (-std=c++20 -c, no linking) by g++ and clang++ at -O0 and
# -O2, in rounds that take every unit and compiler in turn, so that a busy
# spell on the machine falls on all of them alike. A compile's cost is its
# CPU time, user and system, the least over the rounds: what it takes when
# nothing else gets in its way. Prints a table of the times, the ratios
# (1)/(3) and (2)/(4), and beside them the preprocessed line counts, which
# are exact where the times are not. Times are for reading; CI checks only
# the line counts (tests/cmake/check_include_cost.cmake).
#
#   bench/compile_cost.sh [--rounds N]    (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5
if [ "${1:-}" = --rounds ]; then
  rounds=$2
fi

units=(list_ops list_dump forward_list_ops forward_list_dump)
columns=("g++ -O0" "g++ -O2" "clang++ -O0" "clang++ -O2")
# The flags that compile `unit` for `column`.
flags_of() {
  local column=$1 unit=$2
  local flags=(-std=c++20 "${column#* }" -I.)
  echo "${flags[@]}"
}

# Prints the CPU seconds, user and system, that one compile takes.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1) || {
    echo "failed: $*" >&2
    return 1
  }
  awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
}

declare -A best lines
for column in "${columns[@]}"; do
  for unit in "${units[@]}"; do
    read -ra flags <<<"$(flags_of "$column" "$unit")"
    lines[$column/$unit]=$(${column%% *} "${flags[@]}" -E "bench/compile_cost/$unit.cpp" | wc -l)
  done
done
for ((round = 1; round <= rounds; ++round)); do
  for column in "${columns[@]}"; do
    for unit in "${units[@]}"; do
      read -ra flags <<<"$(flags_of "$column" "$unit")"
      seconds=$(cpu_seconds "${column%% *}" "${flags[@]}" -c "bench/compile_cost/$unit.cpp" \
        -o /dev/null)
      key=$column/$unit
      if [ -z "${best[$key]:-}" ] || awk "BEGIN { exit !($seconds < ${best[$key]}) }"; then
        best[$key]=$seconds
      fi
    done
  done
done

# One row of the table: a label, then a cell per column from `cell COLUMN`.
row() {
  local label=$1 cell=$2 column
  printf '| %s |' "$label"
  for column in "${columns[@]}"; do
    printf ' %s |' "$("$cell" "$column")"
  done
  printf '\n'
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
thousands() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }
time_of() { printf '%s s' "${best[$1/$unit]}"; }
time_ratio() { ratio "${best[$1/$first]}" "${best[$1/$second]}"; }
line_ratio() {
  printf '%s / %s = %s' "$(thousands "${lines[$1/$first]}")" \
    "$(thousands "${lines[$1/$second]}")" "$(ratio "${lines[$1/$first]}" "${lines[$1/$second]}")"
}

printf 'CPU time of a compile, least of %d rounds; lines after the preprocessor\n\n' "$rounds"
printf '| |'
printf ' %s |' "${columns[@]}"
printf '\n|---|'
printf -- '---:|%.0s' "${columns[@]}"
printf '\n'
labels=("(1) list, operations" "(2) list, operations and dump" "(3) forward_list, operations"
  "(4) forward_list, operations and std::cout")
for i in "${!units[@]}"; do
  unit=${units[$i]}
  row "${labels[$i]}" time_of
done
first=list_ops second=forward_list_ops
row "(1)/(3), CPU time" time_ratio
first=list_dump second=forward_list_dump
row "(2)/(4), CPU time" time_ratio
first=list_ops second=forward_list_ops
row "(1)/(3), lines" line_ratio
first=list_dump second=forward_list_dump
row "(2)/(4), lines" line_ratio
