#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints, from Google Benchmark JSON reports, how each list benchmark
(node_benchmark's BM_List_, chain_benchmark's BM_Chain_) compares with its
std::forward_list counterpart (BM_ForwardList_): the ratio of their CPU times
(below 1 means the list is faster), from the fastest and from the median
repetition, the same from real time, and the spread of each side's CPU time
(coefficient of variation, percent). Pairs are judged by CPU time: it leaves
out the time the process waited for a core, which on a shared machine is
the scheduler's doing, not the list's; real time beside it shows how busy the
machine was.

Then, for chain_benchmark, the Chain against Boost's container::slist
(BM_BoostSlist_) and intrusive::slist (BM_IntrusiveSlist_), where the
report has them, or what the report says of their absence.

Then the builds and frees from the arena and the monotonic buffer against
std::forward_list on the default heap and std::pmr::forward_list, with the
bytes each node takes, and how much slower building 10,000 nodes by Add from
the head is than building them at the tail.

Given several reports, from runs of the same command, it prints each figure
as the range the runs gave, lowest-highest: one run on a shared machine is
one draw, and the range is what a reader can expect to see.

    for run in 1 2 3; do
      build/release/bench/node_benchmark --benchmark_repetitions=5 \\
          --benchmark_enable_random_interleaving=true \\
          --benchmark_report_aggregates_only=true \\
          --benchmark_out=build/bench$run.json --benchmark_out_format=json
    done
    python3 bench/ratios.py build/bench1.json build/bench2.json build/bench3.json
"""
import json
import sys


def span(values, digits):
    """The values as one figure, or as lowest-highest where they differ."""
    low, high = f"{min(values):.{digits}f}", f"{max(values):.{digits}f}"
    return low if low == high else f"{low}-{high}"


class Report:
    """One run of the suite: its aggregates by benchmark name."""

    def __init__(self, path):
        with open(path) as report:
            whole = json.load(report)
        self.runs = whole["benchmarks"]
        self.load = whole["context"].get("load_avg", [float("nan")])[0]
        self.boost = whole["context"].get("boost")
        self.fastest = self.runs_of("min")
        self.median = self.runs_of("median")
        self.cv = self.runs_of("cv")

    def runs_of(self, aggregate):
        # A run repeated once reports no aggregates: its one run stands for all.
        chosen = [r for r in self.runs if r.get("aggregate_name") == aggregate]
        chosen = chosen or [r for r in self.runs if r.get("run_type") == "iteration"]
        return {r["run_name"]: r for r in chosen}

    def find(self, prefix, nodes):
        for name in self.median:
            if split(name) == (prefix, nodes):
                return name
        return None

    def bytes_per_node(self, name):
        run = self.median[name]
        return run.get("bytes_per_node", run.get("heap_bytes_per_node"))


def split(name):
    # BM_List_FreeArena/100000/iterations:40 -> ("BM_List_FreeArena", 100000)
    operation, nodes = name.split("/")[:2]
    return operation, int(nodes)


def ratio(by_name, name, twin, clock="cpu_time"):
    return by_name[name][clock] / by_name[twin][clock]


def main(paths):
    reports = [Report(path) for path in paths]
    first = reports[0]

    print(f"from {len(reports)} report(s); where they differ, lowest-highest")
    # How busy the machine was: real time beyond CPU time is time spent waiting for a core.
    waits = [r.median[name]["real_time"] / r.median[name]["cpu_time"]
             for r in reports for name in r.median]
    print(f"load average at the start (1 minute): {span([r.load for r in reports], 1)}; "
          f"real time over cpu time, medians: {span(waits, 1)}")
    print("list (or chain) / std::forward_list; cpu and real: fastest, median; "
          "cv: list, forward_list")
    print(f"{'operation':<20} {'nodes':>9} {'cpu':>23} {'real':>23} {'cv %':>13} "
          f"{'bytes/node':>13}")
    for name in sorted(first.median, key=split):
        prefix = next((p for p in ("BM_List_", "BM_Chain_") if name.startswith(p)), None)
        twin = prefix and name.replace(prefix, "BM_ForwardList_", 1)
        if twin not in first.median:
            continue
        operation, nodes = split(name)

        def each(by, clock="cpu_time"):
            return span([ratio(getattr(r, by), name, twin, clock) for r in reports], 2)

        cpu = f"{each('fastest')} {each('median')}"
        real = f"{each('fastest', 'real_time')} {each('median', 'real_time')}"
        spreads = [span([100 * r.cv[n]["cpu_time"] for r in reports], 0)
                   if all(n in r.cv for r in reports) else "-" for n in (name, twin)]
        bytes_cell = ""
        if first.bytes_per_node(name) is not None:
            bytes_cell = (f"{span([r.bytes_per_node(name) for r in reports], 1)} "
                          f"{span([r.bytes_per_node(twin) for r in reports], 1)}")
        print(f"{operation[len(prefix):]:<20} {nodes:>9,} {cpu:>23} {real:>23} "
              f"{' '.join(spreads):>13} {bytes_cell:>13}")

    boost_peers = [("BM_BoostSlist_", "container::slist"),
                   ("BM_IntrusiveSlist_", "intrusive::slist")]
    chains = [name for name in sorted(first.median, key=split) if name.startswith("BM_Chain_")]
    with_boost = [name for name in chains
                  if any(name.replace("BM_Chain_", peer, 1) in first.median
                         for peer, _ in boost_peers)]
    if with_boost:
        print("\nchain / each Boost peer, cpu: fastest, median; cv: each peer")
        print(f"{'operation':<22} {'nodes':>9} {'container::slist':>23} {'intrusive::slist':>23} "
              f"{'cv %':>13}")
        for name in with_boost:
            operation, nodes = split(name)
            cells, spreads = [], []
            for peer, _ in boost_peers:
                twin = name.replace("BM_Chain_", peer, 1)
                if twin not in first.median:
                    cells.append("-")
                    spreads.append("-")
                    continue
                cells.append(" ".join(span([ratio(getattr(r, by), name, twin) for r in reports], 2)
                                      for by in ("fastest", "median")))
                spreads.append(span([100 * r.cv[twin]["cpu_time"] for r in reports], 0)
                               if all(twin in r.cv for r in reports) else "-")
            print(f"{operation[len('BM_Chain_'):]:<22} {nodes:>9,} {cells[0]:>23} {cells[1]:>23} "
                  f"{' '.join(spreads):>13}")
    elif chains:
        absent = next((r.boost for r in reports if r.boost), None)
        print(f"\nno Boost peers in the report{': ' + absent if absent else ''}")

    print("\nbuilds and frees, median cpu time: list, and list over each forward_list")
    print(f"{'operation':<12} {'nodes':>9} {'list ms':>13} {'same memory':>12} "
          f"{'fwd heap':>10} {'fwd pmr':>10} {'bytes/node':>11}")
    for phase in ("Build", "Free"):
        for source in ("Heap", "Arena", "Pmr"):
            for nodes in (100_000, 1_000_000):
                name = first.find(f"BM_List_{phase}{source}", nodes)
                if name is None:
                    continue
                twins = [first.find(f"BM_ForwardList_{phase}{kind}", nodes)
                         for kind in (source, "Heap", "Pmr")]
                ratios = [span([ratio(r.median, name, twin) for r in reports], 2)
                          if twin else "-" for twin in twins]
                # The suite reports nanoseconds.
                ms = span([r.median[name]["cpu_time"] / 1e6 for r in reports], 3)
                node_bytes = span([r.bytes_per_node(name) for r in reports], 1)
                print(f"{phase + source:<12} {nodes:>9,} {ms:>13} {ratios[0]:>12} "
                      f"{ratios[1]:>10} {ratios[2]:>10} {node_bytes:>11}")

    calls = []
    for nodes in (1_000, 3_000, 10_000):
        name = first.find("BM_List_Add", nodes)
        if name:
            # One iteration builds the chain by nodes - 1 calls.
            per_call = span([r.median[name]["cpu_time"] / (nodes - 1) for r in reports], 0)
            calls.append(f"{nodes:,}: {per_call}")
    if calls:
        print(f"\nAdd, median cpu ns a call, by the chain's final length: {'; '.join(calls)}")

    by_add, at_tail = first.find("BM_List_Add", 10_000), first.find("BM_List_Build", 10_000)
    if by_add and at_tail:
        times = span([ratio(r.median, by_add, at_tail) for r in reports], 0)
        by_add_ms = span([r.median[by_add]["cpu_time"] / 1e6 for r in reports], 0)
        at_tail_us = span([r.median[at_tail]["cpu_time"] / 1e3 for r in reports], 0)
        print(f"\n10,000 nodes by Add from the head / at the tail (median cpu): {times} "
              f"({by_add_ms} ms / {at_tail_us} us)")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} REPORT.json...")
    main(sys.argv[1:])
