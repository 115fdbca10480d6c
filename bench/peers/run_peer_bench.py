#!/usr/bin/env python3
"""The installer beside its peers, in one table: a bare window of the same size, and a plain NSIS
installer of the same payload files, which makensis builds here and now.

    run_peer_bench.py --build BUILD --stage PAYLOAD_STAGE [--before DIR] [--rounds N]

For each: code bytes (bench/size/code_size.py for ours, makensis's own count of its engine and
script for NSIS), start to first complete paint, private memory with the window painted (for NSIS
at its finish box; Wine reports what is held then), the highest private memory seen in further
rounds that read it all along (from the start to the paint, or to the closing box for the
installs), install alone (until the closing box, less a run with nothing to install). --before DIR adds a build of the installer from before a change (VelmoraSetup.exe with
its .map, install_host.exe), measured in the same rounds. Every install round starts without
C:\\Velmora and must leave exactly the payload there (ours with its closing message); a round that
did not fails the bench.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "bench", "size"))
import code_size  # noqa: E402

# Builds from before the payload and the picture became resources carried them as these objects
# (now they are in .rsrc, which is left out anyway): for --before.
EXCLUDE = {"payload_archive.cpp.obj": "payload", "background.cpp.obj": "picture"}


def our_code_bytes(exe, map_file):
    parts = code_size.sizes(map_file)
    excluded = code_size.rsrc_bytes(exe) + code_size.rsrc_padding(exe)
    for part in list(parts):
        if any(part.endswith(obj) for obj in EXCLUDE):
            excluded += parts.pop(part)
    return os.path.getsize(exe) - excluded


def nsis_script(stage, out, with_files):
    """A plain NSIS installer: one instfiles page, the payload's files, a closing box; its window
    closes once the box is answered, so that a round need not close it."""
    lines = ["Unicode true", 'Name "Velmora"', f'OutFile "{out}"', 'InstallDir "C:\\Velmora"',
             "RequestExecutionLevel user", "SetCompressor zlib", "AutoCloseWindow true",
             "Page instfiles", "Section"]
    if with_files:
        for root, dirs, files in os.walk(stage):
            dirs.sort()
            rel = os.path.relpath(root, stage)
            lines.append('  SetOutPath "$INSTDIR%s"' % ("" if rel == "." else "\\" + rel.replace("/", "\\")))
            lines += ['  File "%s"' % os.path.join(root, f) for f in sorted(files)]
    lines += ['  MessageBox MB_OK "done"', "SectionEnd"]
    return "\n".join(lines) + "\n"


def make_nsis(stage, folder, name, with_files):
    script = os.path.join(folder, name + ".nsi")
    exe = os.path.join(folder, name + ".exe")
    with open(script, "w", encoding="utf-8-sig") as f:
        f.write(nsis_script(stage, exe, with_files))
    out = subprocess.run(["makensis", "-NOCD", script], capture_output=True, text=True, check=True).stdout
    header = int(re.search(r"EXE header size:\s+(\d+)", out).group(1))
    code = int(re.search(r"Install code:\s+(\d+)", out).group(1))
    return exe, header + code


def read_figures(output):
    """peer_bench's lines, as (each task's round times, its peak MiB, its highest MiB)."""
    runs, peak, highest = {}, {}, {}
    for line in output.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "ms":
            runs[parts[0]] = [float(v) for v in parts[2:]]
        elif len(parts) == 3 and parts[1] == "peak_kib":
            peak[parts[0]] = float(parts[2]) / 1024
        elif len(parts) == 3 and parts[1] == "highest_kib":
            highest[parts[0]] = float(parts[2]) / 1024
    return runs, peak, highest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--stage", required=True, help="the staged payload folder (its Velmora/)")
    ap.add_argument("--before")
    ap.add_argument("--rounds", type=int, default=9)
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    folder = os.path.join(b, "bench", "peers", "nsis")
    os.makedirs(folder, exist_ok=True)
    nsis_full, nsis_code = make_nsis(args.stage, folder, "nsis_setup", True)
    nsis_empty, _ = make_nsis(args.stage, folder, "nsis_empty", False)

    ours = os.path.join(b, "app", "VelmoraSetup.exe")
    host = os.path.join(b, "tests", "install", "install_host.exe")
    bare = os.path.join(b, "bench", "startup", "plain_window.exe")
    tasks = [f"picture:ours:{ours}", f"plain:bare:{bare}", f"install:ours_install:{host}",
             f"box:ours_box:{host} --box-only", f"owned-install:nsis_install:{nsis_full}",
             f"owned-box:nsis_empty:{nsis_empty}"]
    code = {"ours": our_code_bytes(ours, ours + ".map"), "bare": os.path.getsize(bare),
            "nsis": nsis_code}
    if args.before:
        before = os.path.abspath(args.before)
        exe = os.path.join(before, "VelmoraSetup.exe")
        tasks += [f"picture:before:{exe}", f"install:before_install:{os.path.join(before, 'install_host.exe')}",
                  f"box:before_box:{os.path.join(before, 'install_host.exe')} --box-only"]
        code["before"] = our_code_bytes(exe, os.path.join(before, "VelmoraSetup.exe.map"))

    env = dict(os.environ, VELMORA_DESKTOP=os.environ.get("VELMORA_DESKTOP", "1920x1080"))
    run = subprocess.run([os.path.join(TOP, "scripts", "wine-test"),
                          os.path.join(b, "bench", "peers", "peer_bench.exe"), str(args.rounds),
                          args.stage] + tasks,
                         capture_output=True, text=True, env=env)
    if run.returncode != 0:
        sys.stderr.write(run.stdout + run.stderr)
        return 1
    runs, peak, highest = read_figures(run.stdout)

    def median(values):
        v = sorted(values)
        n = len(v)
        return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2

    def install(full, empty):  # each round: the run with everything less the run with nothing
        return [a - b for a, b in zip(runs[full], runs[empty])]

    def top(*names):
        return max(highest[n] for n in names)

    rows = {}  # name: (code bytes, first paint runs, MiB painted, highest MiB, install runs)
    if args.before:
        rows["before"] = (code["before"], runs["before"], peak["before"],
                          top("before", "before_install"), install("before_install", "before_box"))
    rows["ours"] = (code["ours"], runs["ours"], peak["ours"], top("ours", "ours_install"),
                    install("ours_install", "ours_box"))
    rows["bare window"] = (code["bare"], runs["bare"], peak["bare"], top("bare"), None)
    rows["NSIS"] = (code["nsis"], None, peak["nsis_install"], top("nsis_install"),
                    install("nsis_install", "nsis_empty"))

    print(f"medians of {args.rounds} rounds under Wine, side by side; private memory as the window is"
          " painted (NSIS: at its finish box) and the highest seen in any of the row's runs; ratios"
          " are medians of the rounds' ratios")
    print(f"{'':14}{'code bytes':>12}{'first paint ms':>16}{'painted MiB':>13}{'highest MiB':>13}"
          f"{'install ms':>12}")
    for name, (c, paint, mem, high, inst) in rows.items():
        p = "" if paint is None else f"{median(paint):.1f}"
        i = "" if inst is None else f"{median(inst):.1f}"
        print(f"{name:14}{c:>12,}{p:>16}{mem:>13.1f}{high:>13.1f}{i:>12}")
    bare, nsis = rows["bare window"], rows["NSIS"]
    for name in [n for n in rows if n in ("before", "ours")]:
        c, paint, mem, high, inst = rows[name]
        paint_ratio = median([a / b for a, b in zip(paint, bare[1])])
        install_ratio = median([a / b for a, b in zip(inst, nsis[4])])
        print(f"{name}: first paint / bare window {paint_ratio:.2f}; memory painted {mem - bare[2]:+.1f} "
              f"MiB above the bare window, / NSIS {mem / nsis[2]:.2f}; highest {high - bare[3]:+.1f} "
              f"MiB, / NSIS {high / nsis[3]:.2f}; code bytes / NSIS {c / nsis[0]:.2f}; install alone"
              f" / NSIS {install_ratio:.2f}")
    print("code bytes of ours by library:")
    subprocess.run([sys.executable, os.path.join(TOP, "bench", "size", "code_size.py"), ours,
                    ours + ".map"] + [f"--exclude={o}={n}" for o, n in EXCLUDE.items()], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
