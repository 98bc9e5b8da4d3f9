#!/usr/bin/env python3
"""Ratios of medians from one run of bench_gfx (JSON on stdin, with repetitions).

Each of our figures BM_<Op>/<s> is set against its reference from the same run: BM_Cairo<Op>/<s>,
or BM_Memcpy/<s> for frame composition, or BM_CairoPage/<s> for the page and its frame. Usage:

  taskset -c 3 build/bench/bench/bench_gfx --benchmark_filter=manual_time --benchmark_repetitions=7 \
      --benchmark_enable_random_interleaving=true --benchmark_format=json | python3 bench/ratios.py
"""
import json
import re
import statistics
import sys

REFERENCE = {"ComposeFlatPage": "Memcpy", "ComposeBusy": "Memcpy", "PageFrame": "CairoPage"}


def main():
    runs = json.load(sys.stdin)["benchmarks"]
    times = {}
    for b in runs:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = re.sub(r"(/iterations:\d+)?/(manual_time|real_time)$", "", b["run_name"])
        times.setdefault(name, []).append(b["real_time"] if b.get("time_unit") else b["cpu_time"])
    unit = {b["run_name"]: b.get("time_unit", "ns") for b in runs}
    median = {k: statistics.median(v) for k, v in times.items()}
    spread = {k: (max(v) - min(v)) / median[k] if len(v) > 1 and median[k] else 0.0 for k, v in times.items()}
    print("| benchmark | ours | reference | ratio |")
    print("|---|---|---|---|")
    for name in sorted(median, key=lambda n: (n.split("/")[1] if "/" in n else "", n)):
        m = re.match(r"BM_(\w+)/(\d+)$", name)
        if not m or m.group(1).startswith("Cairo") or m.group(1) == "Memcpy":
            continue
        op, s = m.group(1), m.group(2)
        ref = "BM_%s/%s" % (REFERENCE.get(op, "Cairo" + op), s)
        if ref not in median:
            continue
        size = "1440x810" if s == "1" else "2880x1620"
        u = next((unit[k] for k in unit if k.startswith(name)), "us")
        print("| %s %s | %.1f %s | %s %.1f %s | %.2f |" % (op, size, median[name], u, ref[3:].split("/")[0],
                                                           median[ref], u, median[name] / median[ref]))
    noisy = sorted(k for k, v in spread.items() if v > 0.5)
    if noisy:
        print("\nspread over repetitions above 50%%: %s" % ", ".join(noisy), file=sys.stderr)


if __name__ == "__main__":
    main()
