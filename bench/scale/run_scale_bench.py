#!/usr/bin/env python3
"""The installer at scale, in one table: payloads generated here and now (300 MiB in 10,000 files
by default, and one of the seed's size, 2,675,856 bytes packed), each built into an installer by a
side build configured with VELMORA_PAYLOAD_DIR, and installed under Wine beside a plain NSIS
installer of the same files and beside the same files written in-process (the floor).

    run_scale_bench.py --build BUILD [--mib 300] [--files 10000] [--rounds 3]

For each payload: the build of the installer once the rest is built (packing, the resource, the
link; wall-clock time and the highest resident memory of any step), the install alone, each a
first install into an empty C:\\Velmora (ours: the install action's host until its box, less the
host showing the box alone; NSIS: until its box, less an NSIS installer of nothing), the floor
(into an empty folder too), the highest private memory during our install, against the
build's own small payload (BUILD's install_host), and the longest wait for the installer's window
to answer a sent message, from the click until the closing box (the installer itself, once).
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "bench", "peers"))
import run_peer_bench  # noqa: E402  (its plain NSIS installer)

SEED_ARCHIVE = 2675856
# Measures a command's wall-clock time and the highest resident memory of it or any of its
# descendants (Linux keeps the largest waited-for descendant's peak in RUSAGE_CHILDREN).
MEASURED = ("import resource, subprocess, sys, time; t = time.monotonic(); "
            "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode; "
            "print(time.monotonic() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss); "
            "sys.exit(r)")


def generate(top, total, files, seed):
    """`files` files of `total` bytes together, in folders two deep under Velmora/; even ones
    compressible text, odd ones random bytes."""
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(2000)]
    text = b" ".join(rng.choice(words) for _ in range(1 << 20))  # about 6 MiB to cut from
    average = total // files
    folders = max(1, int(files ** 0.5) // 4)
    for i in range(files):
        size = average // 2 + rng.randrange(average + 1)
        folder = os.path.join(top, "Velmora", f"部分{i % folders:02}", f"组{(i // folders) % 10}")
        os.makedirs(folder, exist_ok=True)
        if i % 2:
            data = rng.randbytes(size)
        else:
            at = rng.randrange(len(text) - size) if size < len(text) else 0
            data = (text * (size // len(text) + 1))[at:at + size]
        with open(os.path.join(folder, f"文件{i:05}.{'bin' if i % 2 else 'txt'}"), "wb") as f:
            f.write(data)


def side_build(src, tree, payload):
    subprocess.run(["cmake", "-S", src, "-B", tree, "--preset", "mingw",
                    f"-DVELMORA_PAYLOAD_DIR={payload}"], check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([sys.executable, "-c", MEASURED, "cmake", "--build", tree, "--target",
                          "VelmoraSetup", "install_host", "--", f"-j{os.cpu_count()}"],
                         capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1]) / 1024  # seconds, MiB


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--stage", required=True)  # the build's own payload folder, Velmora
    ap.add_argument("--mib", type=int, default=300)
    ap.add_argument("--files", type=int, default=10000)
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    work = os.path.join(b, "bench", "scale", "work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tree = os.path.join(work, "tree")
    # Half random, half text that deflates to a third: about the seed's packed size, 20 files.
    payloads = {"seed size": (int(SEED_ARCHIVE / 0.65), 20),
                f"{args.mib} MiB": (args.mib << 20, args.files)}

    rows = {}
    # The first build compiles everything else; the timed ones build the payload's part alone.
    generate(os.path.join(work, "warm"), 1 << 20, 8, 0)
    side_build(TOP, tree, os.path.join(work, "warm"))
    for n, (name, (total, files)) in enumerate(payloads.items()):
        folder = os.path.join(work, f"payload{n}")
        generate(folder, total, files, n + 1)
        seconds, mib = side_build(TOP, tree, folder)
        exe = os.path.join(work, f"setup{n}.exe")
        host = os.path.join(work, f"host{n}.exe")
        shutil.copy(os.path.join(tree, "app", "VelmoraSetup.exe"), exe)
        shutil.copy(os.path.join(tree, "tests", "install", "install_host.exe"), host)
        archive = os.path.getsize(os.path.join(tree, "resources", "payload", "Velmora.zip"))
        nsis_started = time.monotonic()
        nsis, _ = run_peer_bench.make_nsis(os.path.join(folder, "Velmora"), work, f"nsis{n}", True)
        nsis_seconds = time.monotonic() - nsis_started
        rows[name] = dict(folder=folder, exe=exe, host=host, nsis=nsis, archive=archive,
                          files=files, total=total, build=seconds, build_mib=mib,
                          nsis_build=nsis_seconds, exe_bytes=os.path.getsize(exe))
    nsis_empty, _ = run_peer_bench.make_nsis(os.path.join(work, "warm", "Velmora"), work,
                                             "nsis_empty", False)
    shutil.rmtree(tree)

    wine = os.path.join(TOP, "scripts", "wine-test")
    small_host = os.path.join(b, "tests", "install", "install_host.exe")
    # (payload folder, peer_bench options, tasks): every install round starts without
    # C:\Velmora, as the floor writes into an empty folder, and must leave exactly its payload.
    # NSIS takes minutes for 10,000 files under Wine (its list of details grows by one line per
    # file): one timed round, and its memory is not read.
    once = ["--sampled=0", "1"]
    runs = [(args.stage, [str(args.rounds)],
             [f"install:small:{small_host}", f"box:box:{small_host} --box-only"]),
            (os.path.join(work, "warm", "Velmora"), once, [f"owned-box:nsis_empty:{nsis_empty}"])]
    for n, row in enumerate(rows.values()):
        folder = os.path.join(row["folder"], "Velmora")
        runs.append((folder, [str(args.rounds)], [f"install:ours{n}:{row['host']}"]))
        runs.append((folder, once, [f"owned-install:nsis{n}:{row['nsis']}"]))
    ms, highest = {}, {}
    for folder, options, tasks in runs:
        run = subprocess.run([wine, os.path.join(b, "bench", "peers", "peer_bench.exe")] + options +
                             [folder] + tasks, capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            return 1
        runs, _, highs = run_peer_bench.read_figures(run.stdout)
        ms.update(runs)
        highest.update(highs)
    for n, row in enumerate(rows.values()):
        floor = subprocess.run([wine, os.path.join(b, "bench", "scale", "write_floor.exe"),
                                row["folder"], str(args.rounds)], capture_output=True, text=True)
        if floor.returncode != 0:
            sys.stderr.write(floor.stdout + floor.stderr)
            return 1
        row["floor"] = [float(v) for v in floor.stdout.split()[2:]]
        watch = subprocess.run([wine, os.path.join(b, "bench", "scale", "answer_watch.exe"),
                                row["exe"], row["folder"]], capture_output=True, text=True)
        if watch.returncode != 0:
            sys.stderr.write(watch.stdout + watch.stderr)
            return 1
        row["answer"] = float(watch.stdout.split()[2])

    def alone(full, empty):
        return [a - e for a, e in zip(ms[full], ms[empty])]

    small = alone("small", "box")
    print(f"medians of {args.rounds} rounds under Wine (NSIS: one); install alone (less a run with "
          "nothing to install); the highest private memory seen during our install")
    print(f"{'payload':>12}{'files':>7}{'archive B':>12}{'build s':>9}{'build MiB':>10}"
          f"{'NSIS build s':>13}{'ours ms':>10}{'NSIS ms':>10}{'floor ms':>10}{'/NSIS':>7}"
          f"{'/floor':>7}{'ours MiB':>10}{'small MiB':>10}{'answer ms':>11}")
    for n, (name, row) in enumerate(rows.items()):
        ours = alone(f"ours{n}", "box")
        nsis = alone(f"nsis{n}", "nsis_empty")
        print(f"{name:>12}{row['files']:>7}{row['archive']:>12,}{row['build']:>9.1f}"
              f"{row['build_mib']:>10.0f}{row['nsis_build']:>13.1f}{median(ours):>10.0f}"
              f"{median(nsis):>10.0f}{median(row['floor']):>10.0f}"
              f"{median(ours) / median(nsis):>7.2f}"
              f"{median(ours) / median(row['floor']):>7.2f}{highest[f'ours{n}']:>10.1f}"
              f"{highest['small']:>10.1f}{row['answer']:>11.0f}")
    print(f"small payload (this build's own, {os.path.getsize(os.path.join(b, 'resources', 'payload', 'Velmora.zip')):,}"
          f" bytes): install {median(small):.0f} ms")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
