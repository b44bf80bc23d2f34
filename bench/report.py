#!/usr/bin/env python3
"""Runs every benchmark of bench/ and writes docs/PERFORMANCE.md and its chart.

Called by bench/report.sh once the library, the C++ benchmarks, the floor library and the Java
classes are built. Every comparison is measured in one run, side by side: Google Benchmark
repetitions in random interleaving, the JNI harness round by round across its operations, and
the capture next to the JVM's bare thread print (the management interface's "Thread.print", from
the floor library) and the diagnostic command's threadPrint in the same child JVM, round by round.
The soak (a CTest test) reports how many of the application's console lines ended up inside dumps.
The first capture in a fresh JVM is set against the first bare print of a JVM started just after it.
The chart is drawn by matplotlib (Debian's python3-matplotlib, which bench/report.sh installs); every
table is written by table(). Each run saves its raw measurements (--raw); --from-raw writes the report
again from such a file without measuring anything.

The application pause of an operation is read from the child JVM's safepoint log
(-Xlog:safepoint): the sum of the "Total" time of the safepoints the operation caused
(PrintThreads, PrintJNI and FindDeadlocks for a thread print, ThreadDump for dumpAllThreads).
The log is stamped with System.nanoTime (the timenanos decoration) and the child reports when
each call started and ended, so each safepoint goes to the call it fell in.

On JDK 21 and later the capture also takes the virtual threads the print leaves out from the JVM's
thread containers (Thread.getStackTrace of each, on a thread of the capture's own). On JDK 25 it is
set against what the same threads cost by hand, the bare print plus the JVM's bare file dump of
every thread (both from the floor library): with 1,000 platform threads, with 10,000 and with
100,000 parked virtual threads, for time, pause, peak heap and peak native memory, and for the
first call in a fresh JVM; with 8 virtual threads spinning on 8 carriers, against the bare print.
"""
import argparse
import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "linux")
LIBRARY = os.path.join(BUILD, "Corvane.so.0")
FLOOR = os.path.join(BUILD, "bench", "libcorvane_benchfloor.so")
GBENCH = os.path.join(BUILD, "bench", "corvane_bench")
CLASSES = os.path.join(BUILD, "bench-java", "report-classes")


def read_jdks(path):
    """The JDK homes of targets/jdks.env by feature release: {"17": "/usr/lib/jvm/...", ...}."""
    jdks = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"CORVANE_JDK(\d+)_HOME=(.*)$", line.strip())
            if m:
                jdks[m.group(1)] = m.group(2)
    return jdks


JDKS = read_jdks(os.path.join(ROOT, "targets", "jdks.env"))
DUMP_OPS = {"PrintThreads", "PrintJNI", "FindDeadlocks", "ThreadDump"}
GAP_NS = 150_000_000  # PauseBench.GAP_MS
SAFEPOINT = re.compile(r'\[(\d+)ns\].*Safepoint "(\w+)".*Total: (\d+) ns')
SLACK_NS = 20_000_000  # a safepoint's log line may follow the end of its call a little
THREADS = [10, 50, 100, 1000, 3000]
PAIRED_THREADS = (50, 1000)  # where the capture is judged against the bare print
DEPTHS = [10, 100]
# The JVMs of the virtual-thread benchmark (JDK 25): warm-up and timed rounds, full and --quick.
VIRTUAL_RUNS = [
    {"key": "platform", "platform": 1000, "virtual": 0, "depth": 20, "rounds": (2, 12), "quick": (1, 3),
     "xmx": "2g"},
    {"key": "virtual", "platform": 200, "virtual": 10_000, "depth": 20, "rounds": (2, 12), "quick": (1, 3),
     "xmx": "2g"},
    {"key": "large", "platform": 200, "virtual": 100_000, "depth": 20, "rounds": (1, 4), "quick": (1, 2),
     "xmx": "6g"},
]
VIRTUAL = VIRTUAL_RUNS[1]  # the one whose peak native memory is measured too
# Virtual threads that spin on carriers of their own (no target: the capture's time and pause are shown
# against the bare print's).
SPINNING = {"key": "spinning", "platform": 0, "virtual": 8, "depth": 20, "rounds": (2, 12), "quick": (1, 3),
            "xmx": "2g", "ops": ["capture", "mgmtprint"],
            "jvm_opts": ["-Dcorvane.bench.spinning=true", "-Djdk.virtualThreadScheduler.parallelism=8",
                         "-Djdk.virtualThreadScheduler.maxPoolSize=8"]}
FIRST_VIRTUAL = 1000  # virtual threads in the JVMs of the first-call comparison
VIRTUAL_JDK = "25"


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", flush=True)


def stats(values):
    v = sorted(values)
    return {"min": v[0], "median": statistics.median(v), "max": v[-1], "n": len(v)}


def java(jdk, *args, base_only=False, env=None, xlog=None, jvm_opts=()):
    cmd = [os.path.join(JDKS[jdk], "bin", "java")]
    if jdk != "17":
        cmd.append("--enable-native-access=ALL-UNNAMED")
    if base_only:
        cmd += ["--limit-modules", "java.base"]
    if xlog:
        cmd.append(f"-Xlog:safepoint=info:file={xlog}:timenanos")
    cmd += list(jvm_opts)
    cmd += [f"-Dcorvane.library={LIBRARY}", f"-Dcorvane.floor={FLOOR}", "-cp", CLASSES] + list(args)
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True, env=full_env, timeout=900)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed ({p.returncode}):\n{p.stderr}")
    numbers = {}
    for line in p.stderr.splitlines():
        m = re.fullmatch(r"([A-Z]+(?: [a-z]+)?)((?: -?\d+)+)", line.strip())
        if m:
            numbers[m.group(1)] = [int(x) for x in m.group(2).split()]
    return numbers


# ------------------------------------------------------------------------------------ machine

def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    info = {
        "nproc": os.cpu_count(),
        "cpu": cpu,
        "kernel": platform.release(),
        "os": "",
        "load": os.getloadavg(),
        "jdks": {},
    }
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    info["os"] = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    for jdk, home in JDKS.items():
        exe = os.path.join(home, "bin", "java")
        if os.access(exe, os.X_OK):
            out = subprocess.run([exe, "-version"], capture_output=True, text=True).stderr.splitlines()
            info["jdks"][jdk] = out[1].strip() if len(out) > 1 else out[0].strip()
    return info


# ------------------------------------------------------------------------------ C++ (gbench)

def gbench(repetitions):
    out = tempfile.mktemp(prefix="corvane-gbench", suffix=".json")
    subprocess.run([GBENCH, f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.05",
                    "--benchmark_enable_random_interleaving=true", f"--benchmark_out={out}",
                    "--benchmark_out_format=json", "--benchmark_format=console"],
                   check=True, stdout=subprocess.DEVNULL, timeout=900)
    with open(out) as f:
        data = json.load(f)
    os.unlink(out)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        factor = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        runs.setdefault(b["run_name"], []).append(b["real_time"] * factor)
    return {name: stats(v) for name, v in runs.items()}


# ---------------------------------------------------------------------------------- JNI level

def jni(jdk, rounds):
    out = tempfile.mktemp(prefix="corvane-jni", suffix=".tsv")
    java(jdk, f"-Dbench.out={out}", "JniBench", str(rounds))
    rows = {}
    with open(out) as f:
        for line in f:
            _, version, group, name, lo, med, hi, paired = line.rstrip("\n").split("\t")
            rows[name] = {"group": group, "min": float(lo), "median": float(med), "max": float(hi),
                          "paired": float(paired)}
    os.unlink(out)
    return rows


# ------------------------------------------------------------------------------------- pauses

def safepoints(path, every=False):
    """The dump safepoints of a log (every safepoint with every=True): (start ns, end ns, name,
    total ns), in System.nanoTime."""
    found = []
    with open(path) as f:
        for line in f:
            m = SAFEPOINT.search(line)
            if m and (every or m.group(2) in DUMP_OPS):
                end, total = int(m.group(1)), int(m.group(3))
                found.append((end - total, end, m.group(2), total))
    return found


def rounds_for(threads):
    # 50 and 1,000 threads are where the capture is judged against the bare print: more rounds
    # there, a whole number of turns of the operations' order.
    if threads in PAIRED_THREADS:
        return (2, 16)
    return (2, 12) if threads <= 100 else (1, 8)


def pause_run(jdk, base_only, threads, depth):
    ops = ["capture", "mgmtprint"] if base_only else ["capture", "mgmtprint", "threadprint", "dumpall"]
    warmup, rounds = rounds_for(threads)
    xlog = tempfile.mktemp(prefix="corvane-safepoint", suffix=".log")
    try:
        numbers = java(jdk, "PauseBench", "pause", str(threads), str(depth), str(warmup), str(rounds),
                       ",".join(ops), base_only=base_only, xlog=xlog, jvm_opts=["-Xss512k", "-Xmx2g"])
        found = safepoints(xlog)
    finally:
        if os.path.exists(xlog):
            os.unlink(xlog)
    result = {}
    for op in ops:
        times, starts = numbers[f"TIMES {op}"], numbers[f"STARTS {op}"]
        pauses, names = [], set()
        for r in range(warmup, warmup + rounds):
            lo, hi = starts[r], starts[r] + times[r] + SLACK_NS
            mine = [s for s in found if lo <= s[0] and s[1] <= hi]
            if not mine:
                raise RuntimeError(f"JDK {jdk} {threads}x{depth}: no safepoint in round {r} of {op}")
            pauses.append(sum(s[3] for s in mine))
            names.update(s[2] for s in mine)
        result[op] = {"time": times[warmup:], "pause": pauses, "bytes": numbers[f"BYTES {op}"][0],
                      "safepoints": sorted(names)}
    return result


def base_variants(jdk):
    """A normal JVM and a java.base-only one: the management interface is the JVM's own (libjvm),
    so the capture takes the same path in both."""
    return (False, True)


def pauses(jdks):
    data = {}
    for jdk in jdks:
        for base_only in base_variants(jdk):
            for depth in DEPTHS:
                for threads in THREADS:
                    log(f"pause: JDK {jdk}{' java.base only' if base_only else ''}, {threads} threads, "
                        f"depth {depth}")
                    data[(jdk, base_only, threads, depth)] = pause_run(jdk, base_only, threads, depth)
    return data


def virtual_run(jdk, run, warmup, rounds):
    """The capture, the bare print and the bare file dump taking turns in one JVM with the parked
    virtual and platform threads of run. Per operation: time and pause per round (dump safepoints,
    and every safepoint that fell in the call, a collection say), peak heap, the text's size; for
    the capture the size of what follows the print and its count of virtual entries. The file dump
    makes no safepoint of its own (its pause is 0 where none falls in it)."""
    ops = run.get("ops", ["capture", "mgmtprint", "filedump"])
    xlog = tempfile.mktemp(prefix="corvane-safepoint", suffix=".log")
    try:
        numbers = java(jdk, "PauseBench", "virtual", str(run["platform"]), str(run["virtual"]),
                       str(run["depth"]), str(warmup), str(rounds), ",".join(ops), xlog=xlog,
                       jvm_opts=["-Xss512k", f"-Xmx{run['xmx']}"] + run.get("jvm_opts", []))
        dumps, every = safepoints(xlog), safepoints(xlog, every=True)
    finally:
        if os.path.exists(xlog):
            os.unlink(xlog)
    result = {"added": numbers["ADDED capture"][0], "listed": numbers["LISTED capture"][0]}
    for op in ops:
        times, starts = numbers[f"TIMES {op}"], numbers[f"STARTS {op}"]
        pause, pause_all, names = [], [], set()
        for r in range(warmup, warmup + rounds):
            lo, hi = starts[r], starts[r] + times[r] + SLACK_NS
            mine = [s for s in dumps if lo <= s[0] and s[1] <= hi]
            if not mine and op != "filedump":
                raise RuntimeError(f"JDK {jdk} virtual threads: no safepoint in round {r} of {op}")
            pause.append(sum(s[3] for s in mine))
            pause_all.append(sum(s[3] for s in every if lo <= s[0] and s[1] <= hi))
            names.update(s[2] for s in every if lo <= s[0] and s[1] <= hi)
        result[op] = {"time": times[warmup:], "pause": pause, "pause_all": pause_all,
                      "heap": numbers[f"HEAP {op}"][warmup:], "heap_before": numbers[f"HEAPBEFORE {op}"][warmup:],
                      "bytes": numbers[f"BYTES {op}"][0], "safepoints": sorted(names)}
    return result


def virtual_memory(jdk, rounds):
    n = java(jdk, "CaptureBench", "--child", "virtual", str(VIRTUAL["platform"]), str(VIRTUAL["virtual"]),
             str(rounds), env={"MALLOC_MMAP_THRESHOLD_": "65536"},
             jvm_opts=["-Xms1g", "-Xmx1g", "-XX:+AlwaysPreTouch", "-XX:+UseSerialGC"])
    return {"dump": n["DUMP"][0], "added": n["ADDED"][0], "listed": n["LISTED"][0],
            "capture": stats(n["CAPTURE"]), "mgmtprint": stats(n["PRINT"]), "filedump": stats(n["FILEDUMP"])}


def first_by_hand(jdk, jvms):
    """Fresh JVMs with 10 platform and FIRST_VIRTUAL virtual threads, taking turns: the first
    capture, and the JVM's first bare print followed by its first bare file dump (the same threads
    by hand). Each one's first call, and the ratio of each pair of JVMs run one after the other."""
    result = {"capture": [], "printfile": [], "ratio": []}
    opts = [f"-Dcorvane.bench.virtual={FIRST_VIRTUAL}"]
    for _ in range(jvms):
        c = java(jdk, "PauseBench", "first", "10", "0", "capture", jvm_opts=opts)["TIMES capture"][0]
        h = java(jdk, "PauseBench", "first", "10", "0", "printfile", jvm_opts=opts)["TIMES printfile"][0]
        result["capture"].append(c)
        result["printfile"].append(h)
        result["ratio"].append(c / h)
    return {k: stats(v) for k, v in result.items()}


def virtual_bench(jdks, quick):
    """The virtual-thread benchmark on JDK 25; empty (and said so) where it is not installed."""
    if VIRTUAL_JDK not in jdks:
        log(f"virtual threads: JDK {VIRTUAL_JDK} not installed at {JDKS[VIRTUAL_JDK]}: skipped")
        return {}
    runs = {}
    for run in VIRTUAL_RUNS:
        log(f"virtual threads: JDK {VIRTUAL_JDK}, {run['virtual']:,} virtual and {run['platform']:,} platform "
            "threads: time, pause, heap")
        runs[run["key"]] = virtual_run(VIRTUAL_JDK, run, *(run["quick"] if quick else run["rounds"]))
    log(f"virtual threads: JDK {VIRTUAL_JDK}, {SPINNING['virtual']} spinning virtual threads on as many carriers")
    runs["spinning"] = virtual_run(VIRTUAL_JDK, SPINNING, *(SPINNING["quick"] if quick else SPINNING["rounds"]))
    log(f"virtual threads: JDK {VIRTUAL_JDK}, peak native memory")
    runs["virtual"]["memory"] = virtual_memory(VIRTUAL_JDK, 3 if quick else 7)
    log(f"virtual threads: JDK {VIRTUAL_JDK}, first call in fresh JVMs")
    runs["first"] = first_by_hand(VIRTUAL_JDK, 3 if quick else 7)
    return {VIRTUAL_JDK: runs}


# ------------------------------------------------------------------------- first use, memory

FIRST_USE = {
    # key: (operation timed, operation called once before it, untimed)
    "capture": ("capture", None),
    "mgmtprint": ("mgmtprint", None),
    "capture after print": ("capture", "mgmtprint"),
}


def first_use(jdk, base_only, jvms):
    """Fresh JVMs, taking turns: captures, bare prints, and captures after one untimed bare print
    (the library's own first-call cost apart from the JVM's first print). Each one's first call, the
    median of its later ones, and the ratio of the two within each JVM."""
    result = {key: {"first": [], "later": [], "ratio": []} for key in FIRST_USE}
    # The first capture against the first bare print of the JVM started just after it.
    result["capture"]["paired"] = []
    for _ in range(jvms):
        for key, r in result.items():
            op, before = FIRST_USE[key]
            args = ["PauseBench", "first", "10", "19", op] + ([before] if before else [])
            t = java(jdk, *args, base_only=base_only)[f"TIMES {op}"]
            later = statistics.median(t[1:])
            r["first"].append(t[0])
            r["later"].append(later)
            r["ratio"].append(t[0] / later)
        result["capture"]["paired"].append(result["capture"]["first"][-1] / result["mgmtprint"]["first"][-1])
    return {op: {k: stats(v) for k, v in r.items()} for op, r in result.items()}


SOAK_HEAD = re.compile(r"soak on JDK (\d+): .*")
SOAK_LINES = re.compile(r"(\d+) numbered lines: (\d+) on stdout, (\d+) inside captures")


def soak():
    """Runs the soak tests (CTest, label soak) and answers their figures per JDK: the lines they
    print, and the count of the application's numbered lines found inside captures."""
    # The JDKs' Server VMs only: the Zero VM's soak (soak17zero) would print as JDK 17 too.
    p = subprocess.run(["ctest", "--preset", "linux", "-L", "soak", "-LE", "jdk17zero", "-V"], cwd=ROOT,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=900)
    found, current = {}, None
    for line in p.stdout.splitlines():
        text = re.sub(r"^\d+: ", "", line)
        m = SOAK_HEAD.search(text)
        if m:
            current = m.group(1)
            found[current] = {"lines": [m.group(0).strip()], "inside": None, "passed": None}
            continue
        if current and text.startswith("  "):
            found[current]["lines"].append(text.strip())
            m = SOAK_LINES.search(text)
            if m:
                found[current]["inside"] = int(m.group(3))
        else:
            current = None
    for jdk, r in found.items():
        r["passed"] = re.search(rf"soak{jdk} \.+\s+Passed", p.stdout) is not None
    if not found:
        log("soak: no figures in the ctest output:\n" + p.stdout[-2000:])
    return found


def memory(jdk, threads, rounds):
    n = java(jdk, "CaptureBench", "--child", "memory", str(threads), str(rounds),
             env={"MALLOC_MMAP_THRESHOLD_": "65536"},
             jvm_opts=["-Xms1g", "-Xmx1g", "-XX:+AlwaysPreTouch", "-XX:+UseSerialGC"])
    return {"dump": n["DUMP"][0], "capture": stats(n["CAPTURE"]), "threadprint": stats(n["THREADPRINT"]),
            "dumpall": stats(n["DUMPALL"])}


# ---------------------------------------------------------------------------------- rendering

def us(ns):
    return f"{ns / 1e3:.2f}"


def ms(ns):
    return f"{ns / 1e6:.2f}" if ns < 1e8 else f"{ns / 1e6:.0f}"


def paired(a, b, field):
    """The median over rounds of a / b within each round."""
    return statistics.median(x / y for x, y in zip(a[field], b[field]))


def verdict(ok):
    return "**met**" if ok else "**missed**"


def fit(points):
    """Least squares y = a + b x over (x, y); answers a, b, R^2."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    sxy = sum((x - mx) * (y - my) for x, y in points)
    b = sxy / sxx if sxx else 0.0
    a = my - b * mx
    ss = sum((y - my) ** 2 for _, y in points)
    res = sum((y - a - b * x) ** 2 for x, y in points)
    return a, b, (1 - res / ss) if ss else 1.0


SERIES = [
    # (key, label, colour)
    (("17", False, "capture"), "JDK 17 capture", "#1f77b4"),
    (("17", False, "mgmtprint"), "JDK 17 bare Thread.print (management interface)", "#17becf"),
    (("17", False, "threadprint"), "JDK 17 threadPrint in Java", "#2ca02c"),
    (("17", True, "capture"), "JDK 17 capture, java.base only", "#d62728"),
    (("25", False, "capture"), "JDK 25 capture", "#9467bd"),
    (("25", False, "mgmtprint"), "JDK 25 bare Thread.print (management interface)", "#e377c2"),
    (("25", False, "threadprint"), "JDK 25 threadPrint in Java", "#8c564b"),
    (("25", True, "capture"), "JDK 25 capture, java.base only", "#ff7f0e"),
]


def chart_points(pause_data, key, depth, field):
    """The chart's points of one series: (threads, median ms) at each thread count measured."""
    jdk, base_only, op = key
    points = []
    for t in THREADS:
        run = pause_data.get((jdk, base_only, t, depth), {}).get(op)
        if run:
            points.append((t, statistics.median(run[field]) / 1e6))
    return points


def chart(pause_data, path):
    """The capture's time and pause against the thread count, one panel each, as SVG (matplotlib)."""
    import matplotlib
    matplotlib.use("svg")
    from matplotlib import lines, pyplot, ticker
    # The same data give the same file: fixed element ids and no date.
    matplotlib.rcParams["svg.hashsalt"] = "corvane-performance"
    matplotlib.rcParams["svg.fonttype"] = "none"
    panels = [("time", "capture / operation time (ms)"), ("pause", "application pause at safepoints (ms)")]
    figure, axes = pyplot.subplots(1, 2, figsize=(11, 6.5), sharey=True)
    for ax, (field, title) in zip(axes, panels):
        for key, label, colour in SERIES:
            for depth, style in ((10, "-"), (100, "--")):
                points = chart_points(pause_data, key, depth, field)
                if len(points) < 2:
                    continue
                ax.plot(*zip(*points), style, color=colour, linewidth=1.5, marker="o", markersize=3,
                        label=label if depth == 10 else None)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xticks(THREADS)
        ax.xaxis.set_major_formatter(ticker.FuncFormatter(lambda v, _: f"{v:,.0f}"))
        ax.xaxis.set_minor_locator(ticker.NullLocator())
        ax.yaxis.set_major_formatter(ticker.FuncFormatter(lambda v, _: f"{v:g}"))
        ax.grid(True, which="major", color="#dddddd")
        ax.set_title(title, fontsize=11, fontweight="bold")
        ax.set_xlabel("parked threads (log scale; y log scale)")
    handles, labels = axes[0].get_legend_handles_labels()
    handles += [lines.Line2D([], [], color="black", linestyle=style, linewidth=1.5) for style in ("-", "--")]
    labels += ["medians; stacks 10 frames deep", "medians; stacks 100 frames deep"]
    figure.legend(handles, labels, loc="lower center", ncol=2, fontsize=9, frameon=False)
    figure.tight_layout(rect=(0, 0.25, 1, 1))
    figure.savefig(path, format="svg", metadata={"Date": None})
    pyplot.close(figure)


def text(block):
    """The lines of a block of the report's prose, written in the code as it reads (margin removed)."""
    return textwrap.dedent(block).strip("\n").split("\n")


def table(head, align, rows):
    """A Markdown table as lines: head, the column titles; align, one letter a column ("l" left,
    "r" right); rows, each a sequence of cells (already formatted text)."""
    titles = "".join(f" {h} |" if h else " |" for h in head)  # an untitled column: "| |"
    rule = "".join("---:|" if a == "r" else "---|" for a in align)
    return ["|" + titles, "|" + rule] + ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]


def spread(values, unit=None):
    """median (min-max) of values, each through unit (ms by default)."""
    unit = unit or ms
    s_ = stats(values)
    return f"{unit(s_['median'])} ({unit(s_['min'])}-{unit(s_['max'])})"


def trio(s_, unit):
    """min / median / max of a stats dict, each through unit."""
    return f"{unit(s_['min'])} / {unit(s_['median'])} / {unit(s_['max'])}"


def kib(v):
    return f"{v:,.0f}"


def render_header(ctx):
    """The title, how the figures were taken, and the machine. As lines."""
    m = ctx["machine"]
    L = []
    w = L.append
    L.extend(text(f"""
    # Performance

    Written by `bash bench/report.sh` (do not edit by hand: run it again). Every ratio below compares
    figures measured in the same run, side by side: Google Benchmark repetitions in random
    interleaving; the JNI harness timing each operation once per round, in turn; the capture, the JVM's
    bare thread print and the diagnostic command's threadPrint taking turns in the same child JVM.
    Figures are per call; min / median / max are across rounds (or repetitions); a **paired** ratio is
    the median over rounds of the ratio within a round, the figure a target is judged on.

    ## Machine

    - {m['nproc']} CPUs, {m['cpu']}, kernel {m['kernel']}, {m['os']}
    """))
    for jdk, v in m["jdks"].items():
        w(f"- JDK {jdk}: {v}")
    if "25" not in m["jdks"]:
        w(f"- JDK 25 not installed at {JDKS['25']}: its rows are missing from this report")
    L.extend(text(f"""
    - load average at start {m['load'][0]:.2f}, at end {ctx['load_end'][0]:.2f}; run took {ctx['seconds'] / 60:.1f} min on {ctx['date']}
    - Noise: {ctx['noise']}
    """))
    w("")
    return L


def render_targets_summary(ctx):
    """Every target with its figure and verdict. As lines."""
    L = []
    w = L.append
    w("## Targets")
    w("")
    L.extend(table(("target", "figure in this run", ""), "lll",
                   ((row[0], row[1], verdict(row[2])) for row in ctx["targets"])))
    w("")
    return L


def render_metrics(ctx):
    """The metric natives next to their floors. As lines."""
    gb = ctx["gbench"]
    jnis = ctx["jni"]
    L = []
    w = L.append
    L.extend(text(f"""
    ## Metric natives next to their floor

    C++ level (Google Benchmark, the native's C++ function called directly, {gb_reps(gb)} repetitions, ns per call):
    """))
    w("")
    floors = {"BM_ProcessCpuTime": "BM_Floor_TimesAndSysconf", "BM_SystemCpuTime": "BM_Floor_ProcStatOpenReadClose",
              "BM_Reference_ProcStatThroughStdio": "BM_Floor_ProcStatOpenReadClose"}
    rows = []
    for name in ["BM_ProcessCpuTime", "BM_Floor_TimesAndSysconf", "BM_SystemCpuTime", "BM_Floor_ProcStatOpenReadClose",
                 "BM_Reference_ProcStatThroughStdio", "BM_TimeAsPercent"]:
        s = gb.get(name)
        if s:
            ratio = f"{s['median'] / gb[floors[name]]['median']:.2f}" if name in floors else ""
            rows.append((name, f"{s['min']:.1f}", f"{s['median']:.1f}", f"{s['max']:.1f}", ratio))
    L.extend(table(("benchmark", "min", "median", "max", "x floor"), "lrrrr", rows))
    w("")
    L.extend(text("""
    JNI level (bench/java/JniBench.java, ns per call through JNI). The floor of a metric is measured two
    ways in the same run: **in-JVM floor**, a native of a separate bench library (bench/FloorNatives.cpp) making the same
    system calls inline, called through JNI in the same JVM; and **composed floor**, the JNI crossing
    (nativeInit) plus the C++ floor above. Rounds are ~2 ms and interleaved, so a native and its
    floor run a few ms apart; the **paired** ratio is the median over rounds of native / floor in the
    same round, the figure the target is judged on (bursts of load from other work on the machine
    hit both sides of a pair alike). Target: each native at most 1.10x its floor.
    """))
    w("")
    for jdk, rows in jnis.items():
        w(f"JDK {jdk}:")
        w("")
        cells = []
        for name, r in rows.items():
            fl = ctx["jni_floor"][jdk].get(name)
            p = f"{r['paired']:.2f}" if fl else ""
            a = f"{r['median'] / fl[0]:.2f}" if fl else ""
            mn = f"{r['min'] / fl[2]:.2f}" if fl else ""
            b = f"{r['median'] / fl[1]:.2f}" if fl and fl[1] else ""
            cells.append((r["group"], name, f"{r['min']:.1f}", f"{r['median']:.1f}", f"{r['max']:.1f}", p, a, mn, b))
        L.extend(table(("figure", "operation", "min", "median", "max", "x floor, paired rounds", "x floor, medians",
                        "x floor, mins", "x composed floor"), "llrrrrrrr", cells))
        w("")
    L.extend(text("""
    `nativeGetCurrentThreadCPUTime` answers 0 at once on these JVMs (they offer no JVMPI interface), so its
    floor is the JNI crossing alone; `nativeGetProcessID` answers the id taken at load and
    `nativeGetSystemCPUTimeAsPercentage` is arithmetic only, likewise. The crossing's cost depends on the
    signature (what is passed and answered), so each of the three is set against an empty floor native of
    its own signature; the composed floor of these is nativeInit(true), a crossing with no answer.
    """))
    w("")
    return L


def render_pause(ctx):
    """The application pause and time of a capture. As lines."""
    pd = ctx["pause"]
    L = []
    w = L.append
    L.extend(text("""
    ## Application pause and time of a capture

    Each child JVM parks the threads (each N recursive frames below `LockSupport.park`, a few more
    frames for the thread's own entry), then runs rounds of: the library's capture
    (`nativeRequestStackDumpPath` into a directory on the local disk: the text comes from the management
    interface's `Thread.print`; on JDK 21 and later the virtual threads the print leaves out are added from
    the JVM's thread containers, on a thread of the capture's own: here there are none), the same `Thread.print`
    called bare through the management interface (bench/FloorNatives.cpp `managementThreadPrint`: the
    capture's floor), the diagnostic command's `threadPrint` called from Java through the MBean server
    and `ThreadMXBean.dumpAllThreads(false, false)`, each after a quiet gap; each round starts one
    operation later than the one before, so every operation follows each of the others equally
    often. A JVM started with `--limit-modules java.base` has no MBean server: it runs the capture and
    the bare print only (the management interface is the JVM's own, so the capture's path is the
    same). Pause = sum of the `Total` of the operation's safepoints in `-Xlog:safepoint` (reaching +
    at safepoint); time = the call's wall time. Warm-up rounds dropped; medians (min-max) in ms; the
    ratios are paired (the operations of a round run a few hundred ms apart).
    """))
    w("")
    for jdk in ctx["jdks"]:
        for base_only in base_variants(jdk):
            for depth in DEPTHS:
                w(f"JDK {jdk}{', java.base only' if base_only else ''}, stacks {depth} frames deep:")
                w("")
                head = ["threads", "dump KiB", "capture time", "capture pause", "bare print time", "bare print pause",
                        "time capture / bare (paired)", "pause capture / bare (paired)"]
                align = "rrllllrr"
                if not base_only:
                    head += ["threadPrint time", "threadPrint pause", "pause capture / threadPrint (paired)",
                             "dumpAllThreads time", "dumpAllThreads pause"]
                    align += "llrll"
                rows = []
                for t in THREADS:
                    n = pd.get((jdk, base_only, t, depth))
                    if not n:
                        continue
                    c, bp = n["capture"], n["mgmtprint"]
                    row = [f"{t:,}", kib(c["bytes"] / 1024), spread(c["time"]), spread(c["pause"]),
                           spread(bp["time"]), spread(bp["pause"]), f"{paired(c, bp, 'time'):.2f}",
                           f"{paired(c, bp, 'pause'):.2f}"]
                    if not base_only:
                        tp, da = n["threadprint"], n["dumpall"]
                        row += [spread(tp["time"]), spread(tp["pause"]), f"{paired(c, tp, 'pause'):.2f}",
                                spread(da["time"]), spread(da["pause"])]
                    rows.append(row)
                L.extend(table(head, align, rows))
                w("")
    L.extend(text(f"""
    ![capture time and application pause against thread count](performance-capture.svg)

    ### How the cost grows

    Least-squares line through the medians of all {len(THREADS) * len(DEPTHS)} sizes ({THREADS[0]:,} to {THREADS[-1]:,} threads, both depths), against
    the dump's size; ms per MiB of text, the intercept, R^2 of the fit, and the cost per MiB at the
    smallest and the largest dump:
    """))
    w("")
    L.extend(table(("series", "figure", "ms per MiB", "intercept ms", "R^2", "ms/MiB smallest dump",
                    "ms/MiB largest dump"), "llrrrrr", ctx["growth"]))
    w("")
    w(ctx["growth_text"])
    w("")
    return L


def render_beyond_the_print(ctx):
    """The capture against the JVM's bare print. As lines."""
    gb = ctx["gbench"]
    L = []
    w = L.append
    L.extend(text("""
    ## The capture against the JVM's bare print

    The capture and the bare `Thread.print` through the management interface (the floor native) take
    turns in one JVM and answer the same text from the same command, so their ratio is what the capture
    adds: looking the executor up, the capture file created in the directory and removed, the capture
    lock, and on JDK 21 and later the walk over the JVM's thread containers for virtual threads (here none)
    on a thread the capture starts and attaches to the JVM for it. Time of the call, paired
    over rounds (the median of capture / bare within each
    round), next to the ratio of the medians. Target: at most 1.10x, at 50 and at 1,000 threads.
    """))
    w("")
    L.extend(table(("JDK", "modules", "threads", "depth", "dump KiB", "capture ms", "bare print ms",
                    "capture / bare (paired)", "capture / bare (medians)", "difference ms (medians)"), "llrrrrrrrr",
                   ctx["beyond"]))
    w("")
    L.extend(text("""
    ### JVMs without the management interface

    Only a JVM without the management interface prints through its console, switched to the capture
    file while it prints all stacks, and the capture reads the file back. That path with a stand-in
    JVM (C++, Google Benchmark, `BM_Capture` = capture whose JVM writes a prepared text to descriptor 1,
    `BM_DumpWrittenToAFile` = that text written alone):
    """))
    w("")
    rows = []
    for size in (4 << 10, 256 << 10, 1 << 20, 4 << 20):
        c, f = gb.get(f"BM_Capture/{size}"), gb.get(f"BM_DumpWrittenToAFile/{size}")
        if c and f:
            rows.append((f"{size // 1024:,} KiB", us(c["median"]), us(f["median"]), us(c["median"] - f["median"])))
    L.extend(table(("text", "capture median us", "write alone median us", "difference us"), "rrrr", rows))
    w("")

    L.extend(render_virtual(ctx))
    return L


def render_memory(ctx):
    """Peak native memory of a capture. As lines."""
    mem = ctx["memory"]
    L = []
    w = L.append
    L.extend(text("""
    ## Peak native memory

    bench/java/CaptureBench.java's memory child: heap fixed and touched up front, malloc serving blocks
    of 64 KiB and more by fresh mappings, VmHWM reset before each operation (clear_refs) and read after
    it; parked threads 20 frames deep. Growth in KiB (min / median / max) against the dump's size.
    Target: capture at most 2 x dump + 64 KiB.
    """))
    w("")
    rows = []
    for (jdk, t), r in mem.items():
        d = r["dump"] / 1024
        rows.append((jdk, f"{t:,}", kib(d), trio(r["capture"], kib), kib(2 * d + 64),
                     f"{r['capture']['median'] / d:.2f}", trio(r["threadprint"], kib), trio(r["dumpall"], kib)))
    L.extend(table(("JDK", "threads", "dump KiB", "capture KiB", "limit 2 x dump + 64", "capture / dump",
                    "threadPrint KiB", "dumpAllThreads KiB"), "lrrlrrll", rows))
    w("")
    return L


def render_first_use(ctx):
    """The first capture in a fresh JVM. As lines."""
    first = ctx["first"]
    L = []
    w = L.append
    L.extend(text("""
    ## First capture in a fresh JVM

    Each JVM parks 10 threads, then times its first call and 19 more; JVMs making captures take turns
    with JVMs making bare `Thread.print` calls through the management interface and with JVMs whose
    captures follow one untimed bare print (so their first capture is the library's first call, not
    the JVM's first print). Per JVM, the first call against the median of its later ones; min /
    median / max across JVMs, in ms. Targets: the first capture at most 2x the later ones (median
    across JVMs of the per-JVM ratio), and at most 1.25x the JVM's own first bare print (median over the
    pairs of a capture's JVM and the bare print's JVM started just after it, last column).
    """))
    w("")
    rows = []
    for (jdk, base_only), r in first.items():
        for op, label in (("capture", "capture"), ("mgmtprint", "bare print"),
                          ("capture after print", "capture after one bare print")):
            f, l, q = r[op]["first"], r[op]["later"], r[op]["ratio"]
            pair = trio(r[op]["paired"], lambda v: f"{v:.2f}") if "paired" in r[op] else ""
            rows.append((f"{jdk}{' java.base only' if base_only else ''}", f["n"], label, trio(f, ms), trio(l, ms),
                         trio(q, lambda v: f"{v:.1f}"), pair))
    L.extend(table(("JDK", "JVMs", "operation", "first call", "later calls", "first / later",
                    "first capture / first bare print, pairs of JVMs"), "lrlllll", rows))
    w("")
    L.extend(text("""
    Where the capture is the print and little more (JDK 17), a first call is as fast as the JVM lets its
    print run. The print is three VM operations
    (PrintThreads, PrintJNI, FindDeadlocks) handed between the calling thread and the VM thread; when
    other processes hold the CPUs, each hand-over waits for one, and a first call (or any call) of
    0.6 ms takes several ms, in the capture and in the bare print alike (seen with `perf`: the JVM's threads
    on a CPU for under 1 ms of such a call, other processes on both CPUs for the rest). The spread above
    is that wait; the pairs of JVMs run one after the other meet the same load.
    """))
    w("")
    return L


def render_soak(ctx):
    """The soak: the application's console lines and the dumps. As lines."""
    soaks = ctx["soak"]
    L = []
    w = L.append
    L.extend(text("""
    ## Soak: the application's console lines and the dumps

    The soak test (tests/jvm, `ctest --preset linux -L soak -V`): 2,000 captures from 8 threads while
    2 threads print numbered lines to the console and 4 call the metric natives, after 200 warm-up
    captures. Lines inside dumps counts the numbered lines found in the captured texts (target 0: a
    capture never takes the console's output). Its own figures as it printed them:
    """))
    w("")
    L.extend(table(("JDK", "lines inside dumps", "test", "figures"), "lrll",
                   ((jdk, r["inside"] if r["inside"] is not None else "not reported",
                     "passed" if r["passed"] else "failed", "; ".join(r["lines"])) for jdk, r in soaks.items())))
    w("")
    return L


def render(ctx):
    """The whole report, section by section."""
    sections = [render_header, render_targets_summary, render_metrics, render_pause, render_beyond_the_print, render_memory, render_first_use, render_soak]
    return "\n".join(line for section in sections for line in section(ctx))


def times_text(x):
    return f"{x:.2f}" if x < 10 else f"{x:.0f}"


def run_label(run):
    parts = []
    if run["virtual"]:
        parts.append(f"{run['virtual']:,} parked virtual threads")
    parts.append(f"{run['platform']:,} parked platform threads")
    return " and ".join(parts)


def render_spinning(r):
    """The capture with virtual threads spinning on carriers of their own, against the bare print. As lines."""
    if not r:
        return []
    L = []
    w = L.append
    c, bp = r["capture"], r["mgmtprint"]
    L.extend(text(f"""
    {SPINNING['virtual']} virtual threads spinning {SPINNING['depth']} frames deep, each on a carrier of its own (`-Djdk.virtualThreadScheduler.parallelism={SPINNING['virtual']}`: the print
    shows a mounted thread's frames under its carrier), the capture and the bare print taking turns as
    above; no target. On this machine the spinning carriers hold the CPUs, so both calls wait for one;
    the paired ratios compare them under the same load. Time and pause (dump safepoints), ms, median
    (min-max):
    """))
    w("")
    L.extend(table(("threads", "rounds", "answer KiB (added)", "virtual entries added", "capture time",
                    "bare print time", "time capture / print (paired)", "capture pause", "bare print pause",
                    "pause capture / print (paired)"), "lrrrllrllr",
                   [(f"{SPINNING['virtual']} spinning virtual threads on {SPINNING['virtual']} carriers",
                     len(c["time"]), f"{kib(c['bytes'] / 1024)} ({kib(r['added'] / 1024)})", r["listed"],
                     spread(c["time"]), spread(bp["time"]), f"{paired(c, bp, 'time'):.2f}", spread(c["pause"]),
                     spread(bp["pause"]), f"{paired(c, bp, 'pause'):.2f}")]))
    w("")
    return L


def render_virtual(ctx):
    """The section on virtual threads in the capture (JDK 25), as lines."""
    L = []
    w = L.append
    w("## Virtual threads in the capture")
    w("")
    if not ctx["virtual"]:
        w(f"JDK {VIRTUAL_JDK} not installed at {JDKS[VIRTUAL_JDK]}: not measured in this run.")
        w("")
        return L

    def mib(v):
        return f"{v / 1024:,.0f}"

    for jdk, runs in ctx["virtual"].items():
        L.extend(text(f"""
        JDK {jdk}. The JVM's print lists no virtual thread that is off its carrier; the capture adds them
        after the print, taken from the JVM's thread containers (`Thread.getStackTrace()` of each virtual
        thread, the JDK's own way to the same stacks, on a thread of the capture's own) and written in the
        print's shape. What the same threads cost by hand is the JVM's bare `Thread.print` plus its bare file
        dump of every thread (bench/FloorNatives.cpp `managementFileDump`: the executor writing
        `Thread.dump_to_file -format=json` into a temporary file, nothing read), the way the library took
        before it: JDK 25's file dump crashes the JVM when virtual threads mount and unmount during it
        (tests/jvm VirtualThreadLoadTest). In one child JVM per row, all threads 20 frames deep below
        `LockSupport.park` (the virtual ones started by a virtual-thread-per-task executor), the capture, the
        bare print and the bare file dump take turns round by round after a quiet gap each, as in the pause
        benchmark above. Ratios are paired (median over rounds of capture / other within a round).

        Time of the call, ms, median (min-max):
        """))
        w("")
        rows = []
        for run in VIRTUAL_RUNS:
            r = runs[run["key"]]
            c, bp, fd = r["capture"], r["mgmtprint"], r["filedump"]
            both = {"time": [x + y for x, y in zip(bp["time"], fd["time"])]}
            rows.append((run_label(run), len(c["time"]), f"{kib(c['bytes'] / 1024)} ({kib(r['added'] / 1024)})",
                         spread(c["time"]), spread(bp["time"]), spread(fd["time"]),
                         f"{paired(c, both, 'time'):.2f}", f"{paired(c, fd, 'time'):.2f}"))
        L.extend(table(("threads", "rounds", "answer KiB (added)", "capture", "bare print", "bare file dump",
                        "capture / (print + file dump)", "capture / file dump"), "lrrlllrr", rows))
        w("")
        L.extend(text("""
        Application pause, ms, median (min-max): the `Total` of the call's thread-dump safepoints
        (PrintThreads, PrintJNI, FindDeadlocks, ThreadDump), and of every safepoint that fell in the call (a
        collection included). The walk over the containers takes no safepoint of its own, nor does the file
        dump.
        """))
        w("")
        rows = []
        for run in VIRTUAL_RUNS:
            r = runs[run["key"]]
            c, bp, fd = r["capture"], r["mgmtprint"], r["filedump"]
            rows.append((run_label(run), spread(c["pause"]), spread(bp["pause"]), f"{paired(c, bp, 'pause'):.2f}",
                         spread(c["pause_all"]), spread(bp["pause_all"]), spread(fd["pause_all"])))
        L.extend(table(("threads", "capture, dump safepoints", "bare print, dump safepoints",
                        "capture / print (paired)", "capture, every safepoint", "bare print, every safepoint",
                        "bare file dump, every safepoint"), "lllrlll", rows))
        w("")
        L.extend(text("""
        Peak Java heap during the call, MiB, median (min-max): the sum over the heap's memory pools of their
        peak use, reset just before the call (the JVM records a pool's peak at each collection and each
        reading: the most in use that it saw), next to the heap in use before the call. The capture's answer
        is one Latin-1 string (a byte a character), made once, after the print's string is let go.
        """))
        w("")
        rows = []
        for run in VIRTUAL_RUNS:
            r = runs[run["key"]]
            c, bp, fd = r["capture"], r["mgmtprint"], r["filedump"]
            rows.append((run_label(run), f"{c['bytes'] / 2 ** 20:,.1f}", spread(c["heap_before"], mib),
                         spread(c["heap"], mib), spread(bp["heap"], mib), spread(fd["heap"], mib)))
        L.extend(table(("threads", "answer MiB", "in use before", "capture", "bare print", "bare file dump"), "lrllll",
                       rows))
        w("")
        mem = runs["virtual"]["memory"]
        d = mem["dump"] / 1024
        cm = mem["capture"]
        L.extend(text(f"""
        Peak native memory with {run_label(VIRTUAL)}, measured as in "Peak native memory" below (a
        child JVM of its own with the same threads; growth of VmHWM in KiB, min / median / max over {cm['n']}
        rounds). The answer is built once, natively, as UTF-16 (two bytes a character: the form NewString
        takes) from the print's text and the entries. Target: the capture at most 2 x the answer + 64 KiB.
        """))
        w("")
        L.extend(table(("answer KiB", "capture KiB", "limit 2 x answer + 64", "capture / answer", "bare print KiB",
                        "bare file dump KiB"), "rlrrll",
                       [(kib(d), trio(cm, kib), kib(2 * d + 64), f"{cm['median'] / d:.2f}", trio(mem["mgmtprint"], kib),
                         trio(mem["filedump"], kib))]))
        w("")
        f = runs["first"]
        L.extend(text(f"""
        The first call in a fresh JVM, with 10 parked platform threads and {FIRST_VIRTUAL:,} parked virtual
        threads 20 frames deep: JVMs making one capture take turns with JVMs making the bare print and then
        the bare file dump (the JVM's first two calls for the same threads), ms, min / median / max across
        JVMs, and the ratio of each pair of JVMs run one after the other:
        """))
        w("")
        L.extend(table(("JVMs", "first capture", "first print + first file dump", "ratio"), "rlll",
                       [(f["ratio"]["n"], trio(f["capture"], ms), trio(f["printfile"], ms),
                         trio(f["ratio"], lambda v: f"{v:.2f}"))]))
        w("")
        L.extend(render_spinning(runs.get("spinning")))
    return L


def analyse_virtual(ctx):
    """The targets of the virtual-thread benchmark, as rows of the targets table."""
    rows = []
    for jdk, runs in ctx["virtual"].items():
        for run in VIRTUAL_RUNS[:2]:
            r = runs[run["key"]]
            where = f"JDK {jdk}, {run_label(run)}"
            c, bp, fd = r["capture"], r["mgmtprint"], r["filedump"]
            both = {"time": [x + y for x, y in zip(bp["time"], fd["time"])]}
            tr, fr = paired(c, both, "time"), paired(c, fd, "time")
            rows.append((f"{where}: capture <= 1.10x the bare print + the bare file dump (time, paired)",
                         f"{tr:.2f}x ({ms(statistics.median(c['time']))} vs "
                         f"{ms(statistics.median(both['time']))} ms); {fr:.2f}x the bare file dump alone", tr <= 1.10))
            if run["virtual"]:
                rows.append((f"{where}: capture under the bare file dump alone (time, paired)",
                             f"{fr:.2f}x ({ms(statistics.median(c['time']))} vs "
                             f"{ms(statistics.median(fd['time']))} ms)", fr < 1.0))
            pr = paired(c, bp, "pause")
            rows.append((f"{where}: pause of a capture <= 1.05x the bare Thread.print's (paired)",
                         f"{pr:.2f}x ({ms(statistics.median(c['pause']))} vs {ms(statistics.median(bp['pause']))} ms); "
                         f"every safepoint in the call, collections included, {paired(c, bp, 'pause_all'):.2f}x "
                         f"({ms(statistics.median(c['pause_all']))} vs {ms(statistics.median(bp['pause_all']))} ms)",
                         pr <= 1.05))
        mem = runs["virtual"]["memory"]
        limit = 2 * mem["dump"] / 1024 + 64
        rows.append((f"JDK {jdk}, {run_label(VIRTUAL)}: peak native memory <= 2 x answer + 64 KiB",
                     f"{mem['capture']['median']:,.0f} KiB (max {mem['capture']['max']:,}) vs limit {limit:,.0f} KiB "
                     f"(answer {mem['dump'] / 1024:,.0f} KiB)", mem["capture"]["max"] <= limit))
        f = runs["first"]
        rows.append((f"JDK {jdk}, 10 platform and {FIRST_VIRTUAL:,} virtual threads: first capture in a fresh JVM <= "
                     "1.25x the JVM's first print + first file dump",
                     f"{f['ratio']['median']:.2f}x ({ms(f['capture']['median'])} vs {ms(f['printfile']['median'])} ms, "
                     f"medians across {f['ratio']['n']} pairs of JVMs)", f["ratio"]["median"] <= 1.25))
    return rows


def gb_reps(gb):
    return next(iter(gb.values()))["n"] if gb else 0


def capture_goal(jdk):
    """The capture against the bare print: before JDK 21 it is the print and a nameless file (1.05x);
    from 21 on it also collects the virtual threads, judged against the print and the file dump."""
    return 1.05 if int(jdk) < 21 else 1.10


def analyse(ctx):
    gb, jnis, pd, mem = ctx["gbench"], ctx["jni"], ctx["pause"], ctx["memory"]
    targets = []
    # JNI floors.
    ctx["jni_floor"] = {}
    pairs = {
        "nativeGetProcessCPUTime": ("floor: native times()+sysconf inline", "BM_Floor_TimesAndSysconf"),
        "nativeGetSystemCPUTime": ("floor: native open/read/close /proc/stat", "BM_Floor_ProcStatOpenReadClose"),
        "nativeGetProcessID": ("floor: empty native answering an int", None),
        "nativeGetCurrentThreadCPUTime": ("floor: empty native answering a long", None),
        "nativeGetSystemCPUTimeAsPercentage": ("floor: empty native of (long, long) answering a short", None),
    }
    for jdk, rows in jnis.items():
        fl = {}
        crossing = rows["nativeInit(true)"]["median"]
        for native, (floor_op, cpp) in pairs.items():
            composed = crossing + (gb[cpp]["median"] if cpp else 0)
            fl[native] = (rows[floor_op]["median"], composed, rows[floor_op]["min"])
        ctx["jni_floor"][jdk] = fl
        parts = ", ".join(f"{k.replace('native', '')} {rows[k]['paired']:.2f}x" for k in fl)
        targets.append((f"JDK {jdk}: each metric native <= 1.10x its floor (paired rounds, in-JVM floor)",
                        parts, all(rows[k]["paired"] <= 1.10 for k in fl)))
        r = rows["nativeGetSystemCPUTime"]
        f = rows["floor: native open/read/close /proc/stat"]
        targets.append((f"JDK {jdk}: nativeGetSystemCPUTime no slower than JNI call + one open/read/close of /proc/stat",
                        f"paired {r['paired']:.2f}x; medians {r['median']:.0f} vs {f['median']:.0f} ns; mins "
                        f"{r['min']:.0f} vs {f['min']:.0f} ns; composed floor {fl['nativeGetSystemCPUTime'][1]:.0f} ns",
                        r["paired"] <= 1.10))
    # First capture in a fresh JVM.
    for (jdk, base_only), r in ctx["first"].items():
        c, b, a = r["capture"], r["mgmtprint"], r["capture after print"]
        # Against the JVM's own first bare print in fresh JVMs of the same kind, no virtual threads in
        # either: the median over pairs of JVMs run one after the other of first capture / first print
        # (runs saved before the pairs were kept: the ratio of the medians across JVMs).
        vs_print = c["first"]["median"] / b["first"]["median"]
        by_pair = c["paired"]["median"] if "paired" in c else vs_print
        how = f"median over {c['first']['n']} pairs of JVMs" if "paired" in c else "medians across JVMs"
        targets.append((f"JDK {jdk}{' java.base only' if base_only else ''}: first capture in a fresh JVM <= "
                        "1.25x the JVM's own first bare print in a fresh JVM (no virtual threads)",
                        f"{by_pair:.2f}x, {how} ({ms(c['first']['median'])} vs {ms(b['first']['median'])} ms, "
                        f"medians across JVMs: {vs_print:.2f}x)", by_pair <= 1.25))
        targets.append((f"JDK {jdk}{' java.base only' if base_only else ''}: first capture in a fresh JVM <= 2x the "
                        "median of later ones",
                        f"{c['ratio']['median']:.1f}x ({ms(c['first']['median'])} vs {ms(c['later']['median'])} ms; "
                        f"{c['ratio']['min']:.1f}-{c['ratio']['max']:.1f}x across {c['ratio']['n']} JVMs); the bare "
                        f"print's own first call {b['ratio']['median']:.1f}x ({ms(b['first']['median'])} vs "
                        f"{ms(b['later']['median'])} ms); a capture after one bare print "
                        f"{a['ratio']['median']:.1f}x", c["ratio"]["median"] <= 2.0))
    # The capture against the bare print, and the pause against threadPrint's.
    beyond = []
    for jdk in ctx["jdks"]:
        for base_only in base_variants(jdk):
            modules = "java.base only" if base_only else "all"
            cells, ok = [], True
            for t in PAIRED_THREADS:
                for depth in DEPTHS:
                    n = pd.get((jdk, base_only, t, depth))
                    if not n:
                        continue
                    c, bp = n["capture"], n["mgmtprint"]
                    pr = paired(c, bp, "time")
                    mc, mb = statistics.median(c["time"]), statistics.median(bp["time"])
                    ok = ok and pr <= capture_goal(jdk)
                    beyond.append((jdk, modules, f"{t:,}", str(depth), f"{c['bytes'] / 1024:,.0f}", ms(mc), ms(mb),
                                   f"{pr:.2f}", f"{mc / mb:.2f}", ms(mc - mb)))
                    cells.append(f"{t:,} threads depth {depth}: {pr:.2f}x")
            if cells:
                targets.append((f"JDK {jdk}{' java.base only' if base_only else ''}: capture <= "
                                f"{capture_goal(jdk):.2f}x the bare Thread.print (time, paired)", "; ".join(cells), ok))
            # The pause: against threadPrint's; a java.base-only JVM has no threadPrint, so against
            # the bare print of the same command.
            other, label = ("mgmtprint", "the bare print's") if base_only else ("threadprint", "threadPrint's")
            cells, ok = [], True
            for t in (1000, 3000):
                for depth in DEPTHS:
                    n = pd.get((jdk, base_only, t, depth))
                    if not n:
                        continue
                    c, o = n["capture"], n[other]
                    pr = paired(c, o, "pause")
                    ok = ok and pr <= 1.05
                    cells.append(f"{t:,}x{depth}: {pr:.2f}x ({ms(statistics.median(c['pause']))} vs "
                                 f"{ms(statistics.median(o['pause']))} ms)")
            if cells:
                targets.append((f"JDK {jdk}{' java.base only' if base_only else ''}: pause of a capture <= 1.05x "
                                f"{label} (paired, 1,000 and 3,000 threads)", "; ".join(cells), ok))
    ctx["beyond"] = beyond
    for jdk, r in ctx["soak"].items():
        targets.append((f"JDK {jdk}: soak, application console lines inside dumps = 0",
                        f"{r['inside'] if r['inside'] is not None else 'not reported'} (test "
                        f"{'passed' if r['passed'] else 'failed'})", r["inside"] == 0 and r["passed"]))
    for (jdk, t), r in mem.items():
        limit = 2 * r["dump"] / 1024 + 64
        targets.append((f"JDK {jdk}: peak native memory <= 2 x dump + 64 KiB at {t:,} threads",
                        f"{r['capture']['median']:,.0f} KiB (max {r['capture']['max']:,}) vs limit {limit:,.0f} KiB "
                        f"(dump {r['dump'] / 1024:,.0f} KiB)", r["capture"]["max"] <= limit))
    targets.extend(analyse_virtual(ctx))
    ctx["targets"] = targets
    # Growth.
    growth, notes = [], []
    for (jdk, base_only, op), label, _ in SERIES:
        for field in ("time", "pause"):
            pts = []
            for depth in DEPTHS:
                for t in THREADS:
                    run = pd.get((jdk, base_only, t, depth), {}).get(op)
                    if run:
                        pts.append((run["bytes"] / 2 ** 20, statistics.median(run[field]) / 1e6))
            if len(pts) < 3:
                continue
            a, b, r2 = fit(pts)
            pts.sort()
            growth.append((label, field, f"{b:.1f}", f"{a:.2f}", f"{r2:.3f}", f"{pts[0][1] / pts[0][0]:.1f}",
                           f"{pts[-1][1] / pts[-1][0]:.1f}"))
    ctx["growth"] = growth
    straight = [g for g in growth if float(g[4]) >= 0.95]
    bent = [f"{g[0]} {g[1]} (R^2 {g[4]})" for g in growth if float(g[4]) < 0.95]
    ctx["growth_text"] = (
        f"{len(straight)} of {len(growth)} series lie close to a straight line in the text's size (R^2 at least "
        "0.95): past the smallest dumps the cost per MiB is roughly constant, and the small dumps carry a fixed "
        "part (the command's call, the file, the walk to the safepoint), which is why their cost per MiB is "
        "higher. "
        + (f"Off the line in this run: {'; '.join(bent)} (see the min-max spread of its rows)." if bent else ""))
    # Noise: spread of the JNI floor across rounds and of the threadPrint pause.
    spreads = []
    for jdk, rows in jnis.items():
        r = rows["nativeInit(true)"]
        spreads.append(f"JNI crossing on JDK {jdk} {r['min']:.1f}-{r['max']:.1f} ns (median {r['median']:.1f})")
    n = pd.get((ctx["jdks"][0], False, 1000, 10))
    if n:
        s = stats(n["threadprint"]["pause"])
        spreads.append(f"threadPrint pause at 1,000 threads on JDK {ctx['jdks'][0]} {ms(s['min'])}-{ms(s['max'])} ms "
                       f"(median {ms(s['median'])})")
    ctx["noise"] = ("the machine is shared; the spread across rounds: " + "; ".join(spreads) +
                    ". Read single figures as +-20%; the ratios compare figures taken side by side.")


def encode_raw(value):
    """value with every dict keyed by tuples (the pause runs, say) as a list of [key, value] pairs,
    for JSON."""
    if isinstance(value, dict):
        if any(isinstance(k, tuple) for k in value):
            return {"__items__": [[list(k), encode_raw(v)] for k, v in value.items()]}
        return {k: encode_raw(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [encode_raw(v) for v in value]
    return value


def decode_raw(value):
    if isinstance(value, dict):
        if "__items__" in value:
            return {tuple(k): decode_raw(v) for k, v in value["__items__"]}
        return {k: decode_raw(v) for k, v in value.items()}
    if isinstance(value, list):
        return [decode_raw(v) for v in value]
    return value


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "PERFORMANCE.md"))
    ap.add_argument("--quick", action="store_true", help="fewer rounds (a smoke run of the report)")
    ap.add_argument("--virtual-only", action="store_true",
                    help="run only the virtual-thread benchmark and print its section (the report is not written)")
    ap.add_argument("--raw", default=os.path.join(BUILD, "bench-report-raw.json"),
                    help="where the run's raw measurements are saved (JSON)")
    ap.add_argument("--from-raw", metavar="FILE",
                    help="measure nothing: write the report again from the raw measurements a run saved")
    args = ap.parse_args()
    global THREADS
    if args.from_raw:
        with open(args.from_raw) as f:
            ctx = decode_raw(json.load(f))
        THREADS = ctx["threads"]
        return write_report(ctx, args.out)
    start = time.time()
    ctx = {"machine": machine(), "date": datetime.date.today().isoformat()}
    ctx["jdks"] = [j for j in JDKS if j in ctx["machine"]["jdks"]]
    if args.virtual_only:
        ctx["virtual"] = virtual_bench(ctx["jdks"], args.quick)
        load = ctx["machine"]["load"][0]
        print(f"\nload average at start {load:.2f}, at end {os.getloadavg()[0]:.2f}; "
              f"{(time.time() - start) / 60:.1f} min\n")
        print("\n".join(render_virtual(ctx)))
        for row in analyse_virtual(ctx):
            print(f"  {'met   ' if row[2] else 'MISSED'} {row[0]}: {row[1]}")
        return
    if "25" not in ctx["jdks"]:
        log(f"JDK 25 not installed at {JDKS['25']}: skipped")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    log("C++ benchmarks")
    ctx["gbench"] = gbench(5 if args.quick else 15)
    ctx["jni"] = {}
    for jdk in ctx["jdks"]:
        log(f"JNI benchmark, JDK {jdk}")
        ctx["jni"][jdk] = jni(jdk, 41 if args.quick else 201)
    ctx["first"] = {}
    for jdk in ctx["jdks"]:
        for base_only in base_variants(jdk):
            log(f"first use, JDK {jdk}{' java.base only' if base_only else ''}")
            ctx["first"][(jdk, base_only)] = first_use(jdk, base_only, 3 if args.quick else 11)
    log("soak (ctest -L soak)")
    ctx["soak"] = {} if args.quick else soak()
    ctx["memory"] = {}
    for jdk in ctx["jdks"]:
        for t in (1000, 3000):
            log(f"memory, JDK {jdk}, {t} threads")
            ctx["memory"][(jdk, t)] = memory(jdk, t, 3 if args.quick else 7)
    if args.quick:
        global rounds_for
        THREADS = [10, 50, 1000]
        rounds_for = lambda threads: (1, 3)  # noqa: E731
    ctx["pause"] = pauses(ctx["jdks"])
    ctx["virtual"] = virtual_bench(ctx["jdks"], args.quick)
    ctx["load_end"] = os.getloadavg()
    ctx["seconds"] = time.time() - start
    ctx["threads"] = THREADS
    os.makedirs(os.path.dirname(args.raw), exist_ok=True)
    with open(args.raw, "w") as f:
        json.dump(encode_raw(ctx), f)
    log(f"raw measurements saved in {args.raw}")
    write_report(ctx, args.out)


def write_report(ctx, out):
    analyse(ctx)
    chart(ctx["pause"], os.path.join(os.path.dirname(out), "performance-capture.svg"))
    with open(out, "w") as f:
        f.write(render(ctx))
    log(f"wrote {out} in {ctx['seconds'] / 60:.1f} min")
    for row in ctx["targets"]:
        print(f"  {'met   ' if row[2] else 'MISSED'} {row[0]}: {row[1]}")


if __name__ == "__main__":
    sys.exit(main())
