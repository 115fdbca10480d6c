#!/usr/bin/env bash
# The new tree is on the disk before the swap: install_test's first install and the second over
# it run under a trace of every file flush and rename (with a wineserver of their own, see
# VELMORA_TRACE); in each install, every file of the payload in the staging folder is flushed
# (Wine makes FlushFileBuffers one fsync) before the first rename of C:\Velmora or into it.
#   flush_order.sh WINE_TEST PAYLOAD_FOLDER INSTALL_TEST.exe [ARGS...]
set -euo pipefail
wine_test=$1
payload=$2
shift 2
command -v strace >/dev/null || { echo "${0##*/}: no strace; skipped" >&2; exit 77; }
trace=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/flush-order.trace
rm -f "$trace"
VELMORA_CLEAN_C=1 VELMORA_TRACE=$trace "$wine_test" "$@" --gtest_filter=Install.NormalRunThenASecondOverIt
python3 - "$trace" "$payload" <<'PY'
import os, re, sys

trace, payload = sys.argv[1:]

def windows(path):
    """A path as strace prints it (bytes above 0x7e as octal escapes), as Windows names it."""
    path = path.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8")
    for top in ("/drive_c/", "/dosdevices/c:/"):
        if top in path:
            return "C:\\" + path.split(top, 1)[1].replace("/", "\\")
    return path

files = [os.path.relpath(os.path.join(d, n), payload).replace("/", "\\")
         for d, _, names in os.walk(payload) for n in names]
flushed, before_swap, installs, unfinished = set(), None, 0, {}
with open(trace, encoding="latin-1") as f:
    for line in f:
        # A call that another thread's interrupted ends on a line of its own, where it counts.
        pid, rest = line.split(None, 1)
        rest = rest.rstrip()
        if rest.endswith("<unfinished ...>"):
            unfinished[pid] = rest[: -len("<unfinished ...>")].rstrip()
            continue
        m = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
        if m:
            line = pid + " " + unfinished.pop(pid, "") + m.group(1)
        if not line.rstrip().endswith("= 0"):
            continue
        m = re.search(r"\b(?:fsync|fdatasync)\(\d+<(.*)>\)", line)
        if m:
            flushed.add(windows(m.group(1)).lower())
            continue
        m = re.search(r'\brename(?:at2?)?\([^"]*"(.*?)",[^"]*"(.*?)"', line)
        if not m:
            continue
        source, target = windows(m.group(1)), windows(m.group(2))
        if "C:\\Velmora" not in (source, target):
            continue
        if before_swap is None:  # the swap's first rename
            before_swap = set(flushed)
        if target == "C:\\Velmora":  # the new tree takes the name
            installs += 1
            missing = [p for p in files if f"{source}\\{p}".lower() not in before_swap]
            if missing:
                sys.exit(f"install {installs}: {len(missing)} of {len(files)} files of {source} not "
                         f"flushed before the swap, e.g. {missing[:3]}")
            print(f"install {installs}: all {len(files)} files of {source} flushed before the swap")
            flushed, before_swap = set(), None
if installs != 2:
    sys.exit(f"{installs} swaps in the trace, not 2")
PY
