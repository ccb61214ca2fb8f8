#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Counts, with callgrind, the machine instructions that each operation costs
# on linked::Chain and on its peers (bench/peers.hpp): std::forward_list of
# the same standard library, and where Boost is found its container::slist
# and an intrusive::slist with cache_last and constant_time_size. Prints them
# per element (a move pair: per pair) as a Markdown table for each standard
# library, with the Chain's ratio to forward_list and to the best of its
# peers.
#
# Each count is one run of a driver (bench/instructions.cpp) built for that
# container, operation and element type alone: a fresh process that builds
# the input uncounted, then counts the operation between callgrind's client
# requests, its allocations included. Counts are exact and repeat: the same
# binary, input and environment give the same number, so every driver runs
# with an empty environment (env -i), as glibc's start-up and heap would
# otherwise differ with the caller's.
#
#   bench/instructions.sh [--n N] [--operations OP,...] [--types TYPE,...]
#                         [--libraries LIB,...] [--containers C,...]
#                         [--without-boost] [--define NAME[=VALUE]] [--totals]
#                         [--jobs J]
#
#   --n N            elements in each container; 100000 unless given
#   --operations     any of: sort_random sort_sorted sort_reversed merge move
#                    push_front append pop_front erase_after copy copy_assign
#                    destroy reverse remove_if find equal; all unless given
#   --types          int64, string (40 characters); both unless given
#   --libraries      libstdc++ (g++), libc++ (clang++ -stdlib=libc++); both
#                    unless given
#   --containers     chain forward_list boost_slist intrusive_slist; all
#                    unless given, Boost's only where its headers are found
#   --without-boost  leave Boost's peers out even where found, as a machine
#                    without libboost-dev does
#   --define NAME[=VALUE]
#                    builds every driver with the macro defined, as -D does:
#                    --define LINKED_HARDENED counts the hardened Chain; may
#                    be given more than once
#   --totals         print each operation's whole count, not per element
#   --jobs J         builds and runs side by side (the counts do not depend
#                    on it); nproc unless given
#
# The drivers are built as the release preset builds (-O3 -DNDEBUG), with
# every symbol bound at start-up (-z now), so that no lazy binding lands in a
# counted operation. Needs valgrind, g++ and, for libc++, clang++ with
# libc++ (Debian: valgrind g++ clang libc++-14-dev libc++abi-14-dev), and
# for the Boost peers libboost-dev.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

count=100000
operations="sort_random sort_sorted sort_reversed merge move push_front append pop_front
  erase_after copy copy_assign destroy reverse remove_if find equal"
defines=""
types="int64 string"
libraries="libstdc++ libc++"
containers=""
totals=false
jobs=$(nproc)
flags="-std=c++20 -O3 -DNDEBUG -Wl,-z,now"
# A list given with commas, spaces or line breaks, as one line of words.
words() { tr -s ', \n' '   ' <<<"$1" | sed 's/^ //; s/ $//'; }
while [ $# -gt 0 ]; do
  case $1 in
    --n) count=$2; shift 2 ;;
    --operations) operations=$(words "$2"); shift 2 ;;
    --types) types=$(words "$2"); shift 2 ;;
    --libraries) libraries=$(words "$2"); shift 2 ;;
    --containers) containers=$(words "$2"); shift 2 ;;
    --without-boost) flags+=" -DLINKED_BENCH_BOOST=0"; shift ;;
    --define)
      # A macro's name and a plain value, never more words for the compiler.
      if ! [[ ${2:-} =~ ^[A-Za-z_][A-Za-z0-9_]*(=[A-Za-z0-9_]*)?$ ]]; then
        echo "$0: --define takes NAME or NAME=VALUE, letters, digits and _ only" >&2
        exit 2
      fi
      flags+=" -D$2"
      defines+=" --define $2"
      shift 2 ;;
    --totals) totals=true; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '/^#   bench/,/^# for the Boost/p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "$0: unknown option $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
operations=$(words "$operations")
if ! [[ $count =~ ^[0-9]+$ ]] || [ "$count" -lt 2 ]; then
  echo "$0: --n takes a whole number of at least 2" >&2
  exit 2
fi
if ! command -v valgrind >/dev/null; then
  echo "$0 needs valgrind (Debian: apt-get install valgrind)" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
declare -A compilers=([libstdc++]="g++" [libc++]="clang++ -stdlib=libc++")
for library in $libraries; do
  if [ -z "${compilers[$library]:-}" ]; then
    echo "$0: no library $library: libstdc++ or libc++" >&2
    exit 2
  fi
  compiler=${compilers[$library]%% *}
  if ! command -v "$compiler" >/dev/null; then
    echo "$0 needs $compiler for $library" >&2
    exit 1
  fi
  "$compiler" --version | head -1 >"$scratch/version-$library"
done

# Boost's peers only where the drivers find its headers, as they look for
# them (bench/peers.hpp).
printf '#include "bench/peers.hpp"\nint main() { return bench::kWithBoost ? 0 : 3; }\n' \
  >"$scratch/boost.cpp"
# shellcheck disable=SC2086 # the flags are words
g++ $flags -I"$root" "$scratch/boost.cpp" -o "$scratch/boost"
without_boost=""
held="chain forward_list boost_slist intrusive_slist"
if ! "$scratch/boost"; then
  without_boost="built without Boost (Debian: libboost-dev): its container::slist and"
  without_boost+=" intrusive::slist are left out"
  held="chain forward_list"
fi
# In the table's order, the Chain first, whatever order they were given in.
wanted=" $(words "${containers:-$held}") "
containers=""
for container in chain forward_list boost_slist intrusive_slist; do
  if [[ $wanted == *" $container "* ]]; then
    containers+="${containers:+ }$container"
  fi
done

for library in $libraries; do
  for container in $containers; do
    for type in $types; do
      for operation in $operations; do
        echo "$library $container $operation $type"
      done
    done
  done
done >"$scratch/runs"

# Builds the driver of one run and counts it, into a file of its own.
count_one() {
  local library=$1 container=$2 operation=$3 type=$4
  local out=$scratch/$library.$container.$operation.$type
  local -a compiler=(g++)
  if [ "$library" = libc++ ]; then
    compiler=(clang++ -stdlib=libc++)
  fi
  # shellcheck disable=SC2086 # the flags are words
  if ! "${compiler[@]}" $flags -I"$root" -DLINKED_BENCH_CONTAINER="$container" \
    -DLINKED_BENCH_OPERATION="$operation" -DLINKED_BENCH_TYPE="$type" \
    "$root/bench/instructions.cpp" -o "$out.driver" >"$out.log" 2>&1; then
    echo "$me: building the driver of $library $container $operation $type failed:" >&2
    cat "$out.log" >&2
    return 1
  fi
  if ! env -i valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.callgrind" \
    "$out.driver" "$count" >"$out.log" 2>&1; then
    echo "$me: $library $container $operation $type failed:" >&2
    cat "$out.log" >&2
    return 1
  fi
  sed -n 's/^totals: //p' "$out.callgrind" >"$out.count"
}
export -f count_one
export scratch count root flags me=$0
xargs -P "$jobs" -L 1 bash -c 'count_one "$@"' _ <"$scratch/runs"

declare -A titles=(
  [sort_random]="sort, random order" [sort_sorted]="sort, sorted" [sort_reversed]="sort, reversed"
  [merge]="merge of two sorted halves" [move]="move construct and move back, per pair"
  [push_front]="push_front" [append]="append (forward_list, container::slist: insert_after the last)"
  [pop_front]="front and pop_front, until empty"
  [erase_after]="erase_after every other" [copy]="copy construction"
  [copy_assign]="copy assignment, as many elements" [destroy]="destruction" [reverse]="reverse"
  [remove_if]="remove_if, half" [find]="find, absent" [equal]="=="
)
declare -A names=(
  [chain]="Chain" [forward_list]="forward_list" [boost_slist]="container::slist"
  [intrusive_slist]="intrusive::slist"
)

# Per element with two decimals (a move pair: per pair, out of the driver's
# 1000 pairs), or the whole count.
figure() {
  local total=$1 operation=$2
  if $totals; then
    echo "$total"
  elif [ "$operation" = move ]; then
    awk -v t="$total" 'BEGIN { printf "%.2f", t / 1000 }'
  else
    awk -v t="$total" -v n="$count" 'BEGIN { printf "%.2f", t / n }'
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Instructions $($totals && echo "in all" || echo "per element (a move pair: per pair)"),"\
  "N = $count, counted by callgrind over each operation alone, allocations included:"
commas() { tr ' ' ',' <<<"$1"; }
command="bench/instructions.sh --n $count --operations $(commas "$operations")"
command+=" --types $(commas "$types") --libraries $(commas "$libraries")"
command+=" --containers $(commas "$containers")"
if [[ $flags == *LINKED_BENCH_BOOST=0* ]]; then
  command+=" --without-boost"
fi
command+=$defines
echo "$command"
if [ -n "$without_boost" ]; then
  echo "($without_boost.)"
fi
for library in $libraries; do
  echo
  echo "$library: $(cat "$scratch/version-$library"), ${compilers[$library]} $flags"
  echo
  header="| operation | type |"
  rule="|---|---|"
  for container in $containers; do
    header+=" ${names[$container]} |"
    rule+="---:|"
    if [ "$container" = forward_list ] && [[ " $containers " == *" chain "* ]]; then
      header+=" Chain / forward_list |"
      rule+="---:|"
    fi
  done
  others=$(wc -w <<<"${containers/chain/}")
  if [[ " $containers " == *" chain "* ]] && [ "$others" -gt 1 ]; then
    header+=" Chain / best peer |"
    rule+="---:|"
  fi
  echo "$header"
  echo "$rule"
  for operation in $operations; do
    for type in $types; do
      row="| ${titles[$operation]} | $type |"
      chain="" best=""
      for container in $containers; do
        total=$(cat "$scratch/$library.$container.$operation.$type.count")
        row+=" $(figure "$total" "$operation") |"
        if [ "$container" = chain ]; then
          chain=$total
        elif [ -z "$best" ] || [ "$total" -lt "$best" ]; then
          best=$total
        fi
        if [ "$container" = forward_list ] && [ -n "$chain" ]; then
          row+=" $(ratio "$chain" "$total") |"
        fi
      done
      if [ -n "$chain" ] && [ "$others" -gt 1 ]; then
        row+=" $(ratio "$chain" "$best") |"
      fi
      echo "$row"
    done
  done
done
