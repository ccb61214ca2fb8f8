#!/usr/bin/env python3
"""Prints, from one Google Benchmark JSON report, how each list benchmark
compares with its std::forward_list counterpart: the ratio of their real
times (below 1 means the list is faster), from the fastest and from the
median repetition, and for the builds the heap bytes per node of each.

    build/release/bench/node_benchmark --benchmark_repetitions=5 \\
        --benchmark_enable_random_interleaving=true \\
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

    fastest, median = runs_of("min"), runs_of("median")
    print(f"{'operation':<20} {'nodes':>9} {'fastest':>8} {'median':>8} {'heap bytes/node':>16}")
    def order(name):
        operation, nodes = name.split("/")
        return operation, int(nodes)

    def ratio(by_name, name, twin_name):
        return by_name[name]["real_time"] / by_name[twin_name]["real_time"]

    for name in sorted(median, key=order):
        twin = name.replace("BM_List_", "BM_ForwardList_", 1)
        if not name.startswith("BM_List_") or twin not in median:
            continue
        operation, nodes = name[len("BM_List_"):].split("/")
        run, twin_run = median[name], median[twin]
        heap = ""
        if "heap_bytes_per_node" in run:
            heap = f"{run['heap_bytes_per_node']:.1f} vs {twin_run['heap_bytes_per_node']:.1f}"
        print(f"{operation:<20} {int(nodes):>9,} {ratio(fastest, name, twin):>8.3f} "
              f"{ratio(median, name, twin):>8.3f} {heap:>16}")


if __name__ == "__main__":
    main(sys.argv[1])
