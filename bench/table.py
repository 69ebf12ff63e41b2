#!/usr/bin/env python3
"""Prints the benchmark table from the JSON files of dazirazi_bench and
dazirazi_internal_bench (Google Benchmark's --benchmark_out format).

Benchmark names are "<job>/<side>/<size>[/...]". Single-thread figures use
the best (least) CPU time over the repetitions (for the XPath jobs, the CPU
time per query that the job measured itself, reported as manual time): on a shared machine other
work only ever adds time to a repetition, so the least disturbed one is the
best estimate of what a job costs. The ratio of the medians is printed
beside it. The two-thread job uses wall time (throughput), best repetition.
Every ratio pairs two figures of the same run.
"""
import json
import re
import statistics
import sys
from collections import defaultdict


def load(paths):
    runs = defaultdict(list)  # (job, side, size) -> [run]
    context = None
    for path in paths:
        with open(path) as f:
            text = f.read()
        if not text.strip():  # a program whose filter matched nothing
            continue
        data = json.loads(text)
        context = context or data.get("context", {})
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name = b.get("run_name", b["name"])
            parts = name.split("/")
            threads = b.get("threads", 1)
            runs[(parts[0], parts[1], parts[2], threads)].append(b)
    return runs, context


HOST_SHARE = {}


def median(values):
    return statistics.median(values) if values else None


def unit_scale(b):
    return {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]


def cpu_seconds(runs):
    """Least CPU seconds per iteration over the repetitions."""
    return min(r["cpu_time"] * unit_scale(r) for r in runs)


def median_cpu_seconds(runs):
    return median([r["cpu_time"] * unit_scale(r) for r in runs])


def counter(runs, name):
    """A rate counter of the best repetition."""
    return max(r[name] for r in runs if name in r)


def fmt_time(seconds):
    if seconds is None:
        return "-"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} us"
    return f"{seconds * 1e9:.1f} ns"


def main():
    runs, context = load(sys.argv[1:])
    # The host runtime's own time in one walked node: five lock round trips
    # (one per exported call) and one string result, called directly.
    lock = runs.get(("host_lock", "direct", "1", 1))
    fill = runs.get(("host_string", "direct", "1", 1))
    if lock and fill:
        HOST_SHARE["walk"] = 5 * cpu_seconds(lock) + cpu_seconds(fill)
    rows = []  # (job, size, bridge, direct, ratio, target, met, note)

    def pair(job, size, target=None, per_call=False, higher_is_better=False):
        b = runs.get((job, "bridge", size, 1))
        d = runs.get((job, "direct", size, 1))
        if not b or not d:
            return
        tb, td = cpu_seconds(b), cpu_seconds(d)
        ratio = tb / td
        note = ""
        if per_call:
            calls = counter(b, "calls_per_item")
            host_share = HOST_SHARE.get(job)
            ib, idd = counter(b, "items_per_second"), counter(d, "items_per_second")
            # items_per_second is computed from CPU time for these jobs.
            per_item_b, per_item_d = 1.0 / ib, 1.0 / idd
            note = (f"{per_item_b * 1e9:.0f} vs {per_item_d * 1e9:.0f} ns per item; "
                    f"bridge adds {(per_item_b - per_item_d) / calls * 1e9:.0f} ns per exported call ({calls:.0f} calls per item)")
            if host_share is not None:
                own = (per_item_b - per_item_d - host_share) / calls
                note += (f", of which the host runtime's functions take {host_share * 1e9 / calls:.0f} ns "
                         f"and the bridge itself {own * 1e9:.0f} ns")
        met = "-" if target is None else ("yes" if ratio <= target else "NO")
        of_medians = f"{median_cpu_seconds(b) / median_cpu_seconds(d):.3f}"
        rows.append((job, size, fmt_time(tb), fmt_time(td), f"{ratio:.3f}", of_medians,
                     "-" if target is None else f"<= {target}", met, note))

    for job, target in (("parse_file", 1.05), ("parse_string", 1.05), ("serialize", 1.10), ("serialize_pretty", 1.10)):
        for size in ("50KB", "5MB", "50MB"):
            pair(job, size, target)
    for size in ("50KB", "5MB"):
        pair("walk", size, 3.0, per_call=True)
    pair("build", "100000", 3.0, per_call=True)

    # Two host threads against one, each on its own document (wall time).
    for job, what in (("threads", "load, walk, 20 queries, serialize"), ("threads_nowalk", "load, 20 queries, serialize")):
        for side in ("bridge", "direct"):
            one = runs.get((job, side, "50KB", 1))
            two = runs.get((job, side, "50KB", 2))
            if one and two:
                # The best repetition of each: a repetition during which other
                # processes took a core says nothing about the library.
                t1 = max(r["items_per_second"] for r in one)
                t2 = max(r["items_per_second"] for r in two)
                ratio = t2 / t1
                target = 1.6 if side == "bridge" else None
                met = "-" if target is None else ("yes" if ratio >= target else "NO")
                rows.append((job + "_2_vs_1", f"50KB {side}", f"{t2:.1f}/s", f"{t1:.1f}/s", f"{ratio:.3f}", "-",
                             "-" if target is None else f">= {target}", met,
                             f"jobs per second (best repetition), two threads / one thread, wall time; a job: {what}"))

    print_table("Bridge against direct Xerces-C calls (CPU time per iteration, best repetition; "
                "medians: the ratio of the median repetitions)",
                ("job", "size", "bridge", "direct", "ratio", "medians", "target", "met", "notes"), rows)

    xpath_table(runs)

    # Registry at scale.
    reg_rows = []
    for op in ("register", "lookup", "release"):
        small = runs.get((f"registry_{op}", "internal", "1K", 1))
        big = runs.get((f"registry_{op}", "internal", "1M", 1))
        if small and big:
            ns_small = 1e9 / counter(small, "items_per_second")
            ns_big = 1e9 / counter(big, "items_per_second")
            reg_rows.append((op, f"{ns_small:.0f} ns", f"{ns_big:.0f} ns", f"{ns_big / ns_small:.2f}",
                             "per operation, with 1,000 / 1,000,000 live handles"))
    mem = runs.get(("registry_memory", "internal", "1M", 1))
    if mem:
        bytes_per = counter(mem, "bytes_per_handle")
        reg_rows.append(("memory", "-", f"{bytes_per:.1f} B", "-",
                         f"heap per live handle at 1,000,000 (target <= 128: {'yes' if bytes_per <= 128 else 'NO'})"))
    close = {size: runs.get(("session_close", "internal", size, 1)) for size in ("0", "100K", "1M")}
    if all(close.values()):
        # Medians: Xerces' release of the document itself varies by tens of
        # times between repetitions (how much memory goes back to the system),
        # so a best repetition would say more of that than of the handles.
        t = {size: median_cpu_seconds(r) for size, r in close.items()}
        # Both documents are the same size, so closing is proportional to the
        # handles when ten times the handles take about ten times as long; the
        # slope between the two is the cost per handle.
        slope = (t["1M"] - t["100K"]) / 9e5
        reg_rows.append(("session close", fmt_time(t["100K"]), fmt_time(t["1M"]), f"{t['1M'] / t['100K']:.2f}",
                         f"document of 1,000,000 elements, 100K / 1M of them with handles (10 times the handles); "
                         f"per handle {slope * 1e9:.0f} ns; no handles: {fmt_time(t['0'])} "
                         "(another session holds 1M handles meanwhile)"))
    print_table("Handle registry", ("operation", "1K / 100K", "1M", "1M / small", "notes"), reg_rows)

    # Host runtime calls per discovery way.
    host_rows = []
    for kind, what in (("host_call", "one call (TxCountBytes)"), ("host_lock", "lock round trip (SyLockEnter + SyLockLeave)")):
        direct = runs.get((kind, "direct", "1", 1))
        base = 1e9 * cpu_seconds(direct) if direct else None
        for way in ("direct", "tls", "override", "probe"):
            r = runs.get((kind, way, "1", 1))
            if not r:
                continue
            ns = 1e9 * cpu_seconds(r)
            added = "-" if base is None or way == "direct" else f"+{ns - base:.1f} ns"
            host_rows.append((what, way, f"{ns:.1f} ns", added))
    print_table("Host runtime call cost per way of finding the runtime",
                ("what", "way", "time", "over a direct call"), host_rows)

    if context:
        print(f"\nMachine: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz; "
              f"load average at start {context.get('load_avg')}; {context.get('date')}")


XPATH_CLASSES = (
    ("path", "/d:catalog/d:section[17]/d:item[3]/d:name"),
    ("name", "//d:note"),
    ("attribute", "//d:item[@code='C042']"),
    ("number", "//d:item[@price > 95]"),
    ("string", "//d:name[contains(., '4242')]"),
    ("reverse", "//d:item[@id='i500']/preceding-sibling::d:item[1]"),
    ("union", "//d:name | //d:note"),
    ("text", "//*[text()='Item number 4242']"),
)
XPATH_STATES = (("warm", "warm"), ("load", "after load"), ("change", "after change"))


def manual_seconds(runs):
    """Least time per query over the repetitions (the job's own CPU timing)."""
    return min(r["real_time"] * unit_scale(r) for r in runs)


def median_manual_seconds(runs):
    return median([r["real_time"] * unit_scale(r) for r in runs])


def xpath_table(runs):
    rows = []
    heap_rows = []
    for size in ("5MB", "50MB"):
        # What the document itself takes on the heap, per side.
        doc_heap = {}
        for side in ("engine", "libxml2"):
            loads = [r for (job, s, sz, _), rs in runs.items() if s == side and sz == size
                     and job.startswith("xpath_") and job.endswith("_load") for r in rs]
            if loads:
                doc_heap[side] = median([r["heap_document"] for r in loads])
        for cls, _ in XPATH_CLASSES:
            for state, label in XPATH_STATES:
                job = f"xpath_{cls}_{state}"
                e = runs.get((job, "engine", size, 1))
                x = runs.get((job, "libxml2", size, 1))
                notes = []
                if e and not x:
                    # libxml2's union at 50 MB is not run (minutes per query).
                    te = manual_seconds(e)
                    note = "libxml2 not run: its merge of the two halves did not finish in nine minutes of CPU here"
                    if state == "load" and size == "50MB":
                        note += f"; first query after load < 1 s: {'yes' if te < 1.0 else 'NO'}"
                    rows.append((cls, label, size, f"{counter(e, 'selected'):.0f}", fmt_time(te), "-", "-", "-", "-",
                                 note))
                    continue
                if not e or not x:
                    continue
                te, tx = manual_seconds(e), manual_seconds(x)
                ratio = te / tx if tx > 0 else float("inf")
                medians = median_manual_seconds(e) / median_manual_seconds(x)
                met = "yes" if ratio <= 2.0 else "NO"
                se, sx = counter(e, "selected"), counter(x, "selected")
                if se != sx:
                    notes.append(f"SELECTED {se:.0f} vs {sx:.0f}")
                if state == "load" and size == "50MB":
                    notes.append(f"first query after load < 1 s: {'yes' if te < 1.0 else 'NO'}")
                if state == "change":
                    ce = min(r.get("change_seconds", 0) for r in e)
                    cx = min(r.get("change_seconds", 0) for r in x)
                    if any("change_seconds" in r for r in x):
                        notes.append(f"the change itself: {fmt_time(ce)} / {fmt_time(cx)}")
                rows.append((cls, label, size, f"{sx:.0f}", fmt_time(te), fmt_time(tx), f"{ratio:.2f}",
                             f"{medians:.2f}", met, "; ".join(notes)))
                # Heap in use after the timed queries against before them: the
                # largest difference over the repetitions, against what the
                # document itself takes.
                for side, rs in (("engine", e), ("libxml2", x)):
                    delta = max((r["heap_after"] - r["heap_before"] for r in rs), key=abs)
                    base = doc_heap.get(side)
                    pct = f"{100.0 * delta / base:+.3f} %" if base else "-"
                    heap_rows.append((cls, label, size, side, f"{delta / 1024:+.1f} KiB", pct))
    print_table("XPath: the engine through the exports against libxml2 (CPU time per query, best repetition; "
                "medians: the ratio of the median repetitions)",
                ("query", "state", "size", "selected", "engine", "libxml2", "ratio", "medians", "<= 2", "notes"), rows)
    if rows:
        print("\nQueries: " + "; ".join(f"{c}: {t}" for c, t in XPATH_CLASSES))
    if heap_rows:
        # One line per query and state: the engine's largest difference and
        # libxml2's, to be read against the 5 % target.
        merged = {}
        for cls, label, size, side, delta, pct in heap_rows:
            merged.setdefault((cls, label, size), {})[side] = (delta, pct)
        lines = []
        worst = 0.0
        for (cls, label, size), sides in merged.items():
            ed, ep = sides.get("engine", ("-", "-"))
            xd, xp = sides.get("libxml2", ("-", "-"))
            lines.append((cls, label, size, ed, ep, xd, xp))
            try:
                worst = max(worst, abs(float(ep.split()[0])))
            except ValueError:
                pass
        print_table("XPath: heap in use after the queries minus before them (mallinfo2; largest over the "
                    "repetitions; % of the heap the document itself takes)",
                    ("query", "state", "size", "engine", "engine %", "libxml2", "libxml2 %"), lines)
        print(f"\nLargest engine difference: {worst:.3f} % of the document's heap (target: within 5 %: "
              f"{'yes' if worst <= 5.0 else 'NO'})")


def print_table(title, header, rows):
    if not rows:
        return
    widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
    print(f"\n{title}\n")
    print("| " + " | ".join(str(h).ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print("| " + " | ".join(str(x).ljust(w) for x, w in zip(row, widths)) + " |")


if __name__ == "__main__":
    main()
