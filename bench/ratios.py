#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints, from one Google Benchmark JSON report, how each list benchmark
compares with its std::forward_list counterpart: the ratio of their CPU times
(below 1 means the list is faster), from the fastest and from the median
repetition, the same from real time, and the spread of each side's CPU time
(coefficient of variation, percent). Pairs are judged by CPU time: it leaves
out the time the process waited for a core, which on a shared machine is
the scheduler's doing, not the list's; real time beside it shows how busy the
machine was.

Then the builds and frees from the arena and the monotonic buffer against
std::forward_list on the default heap and std::pmr::forward_list, with the
bytes each node takes, and how much slower building 10,000 nodes by Add from
the head is than building them at the tail.

    build/release/bench/node_benchmark --benchmark_repetitions=5 \\
        --benchmark_enable_random_interleaving=true \\
        --benchmark_report_aggregates_only=true \\
        --benchmark_out=bench.json --benchmark_out_format=json
    python3 bench/ratios.py bench.json
"""
import json
import sys


def main(path):
    with open(path) as report:
        runs = json.load(report)["benchmarks"]

    def runs_of(aggregate):
        # A run repeated once reports no aggregates: its one run stands for all.
        chosen = [r for r in runs if r.get("aggregate_name") == aggregate]
        chosen = chosen or [r for r in runs if r.get("run_type") == "iteration"]
        return {r["run_name"]: r for r in chosen}

    fastest, median, cv = runs_of("min"), runs_of("median"), runs_of("cv")

    def split(name):
        # BM_List_FreeArena/100000/iterations:40 -> ("BM_List_FreeArena", 100000)
        operation, nodes = name.split("/")[:2]
        return operation, int(nodes)

    def ratio(by_name, name, twin, clock="cpu_time"):
        return by_name[name][clock] / by_name[twin][clock]

    def spread(name):
        return f"{100 * cv[name]['cpu_time']:.0f}" if name in cv else "-"

    def bytes_per_node(name):
        run = median[name]
        return run.get("bytes_per_node", run.get("heap_bytes_per_node"))

    print("list / std::forward_list; cpu and real: fastest, median; cv: list, forward_list")
    print(f"{'operation':<20} {'nodes':>9} {'cpu':>13} {'real':>13} {'cv %':>7} "
          f"{'bytes/node':>13}")
    for name in sorted(median, key=split):
        twin = name.replace("BM_List_", "BM_ForwardList_", 1)
        if not name.startswith("BM_List_") or twin not in median:
            continue
        operation, nodes = split(name)
        cpu = f"{ratio(fastest, name, twin):.3f} {ratio(median, name, twin):.3f}"
        real = (f"{ratio(fastest, name, twin, 'real_time'):.3f} "
                f"{ratio(median, name, twin, 'real_time'):.3f}")
        bytes_cell = ""
        if bytes_per_node(name) is not None:
            bytes_cell = f"{bytes_per_node(name):.1f} {bytes_per_node(twin):.1f}"
        print(f"{operation[len('BM_List_'):]:<20} {nodes:>9,} {cpu:>13} {real:>13} "
              f"{spread(name):>3} {spread(twin):>3} {bytes_cell:>13}")

    def find(prefix, nodes):
        for name in median:
            if split(name) == (prefix, nodes):
                return name
        return None

    print("\nbuilds and frees, median cpu time: list, and list over each forward_list")
    print(f"{'operation':<12} {'nodes':>9} {'list ms':>9} {'same memory':>12} "
          f"{'fwd heap':>9} {'fwd pmr':>8} {'bytes/node':>11}")
    for phase in ("Build", "Free"):
        for source in ("Heap", "Arena", "Pmr"):
            for nodes in (100_000, 1_000_000):
                name = find(f"BM_List_{phase}{source}", nodes)
                if name is None:
                    continue
                cells = [find(f"BM_ForwardList_{phase}{kind}", nodes)
                         for kind in (source, "Heap", "Pmr")]
                ratios = [f"{ratio(median, name, twin):.3f}" if twin else "-" for twin in cells]
                ms = median[name]["cpu_time"] / 1e6  # the suite reports nanoseconds
                print(f"{phase + source:<12} {nodes:>9,} {ms:>9.3f} {ratios[0]:>12} "
                      f"{ratios[1]:>9} {ratios[2]:>8} {bytes_per_node(name):>11.1f}")

    by_add, at_tail = find("BM_List_Add", 10_000), find("BM_List_Build", 10_000)
    if by_add and at_tail:
        print(f"\n10,000 nodes by Add from the head / at the tail (median cpu): "
              f"{ratio(median, by_add, at_tail):.0f}")


if __name__ == "__main__":
    main(sys.argv[1])
