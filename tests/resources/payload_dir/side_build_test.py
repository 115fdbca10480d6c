#!/usr/bin/env python3
"""A release packs its own folder: a side build of the installer configured with
VELMORA_PAYLOAD_DIR, first with a small foreign tree and a generated larger one (the installers
that tree_install_test runs under Wine), then with each folder the build must refuse, with its
error naming the file and no installer; last, a signed build of the small tree (a throwaway key
made here), whose installer verifies.

    side_build_test.py SOURCE_DIR WORK_DIR
"""
import json
import os
import random
import shutil
import subprocess
import sys
import time

SOURCE, WORK = sys.argv[1:3]
TREE = os.path.join(WORK, "tree")
INSTALLER = os.path.join(TREE, "app", "VelmoraSetup.exe")
failures = []


def write(top, name, data, mtime=None):
    path = os.path.join(top, "Velmora", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))
    return path


def small_tree(top):
    """Chinese names, folders three deep, an empty folder, a read-only file, an odd second."""
    write(top, "说明.txt", "安装后请阅读。\r\n".encode("gbk"), mtime=1582979697)  # 2020-02-29 12:34:57
    write(top, "bin/Tool.exe", b"MZ" + bytes(range(256)) * 40)
    write(top, "数据/图层/第三层/深处.dat", os.urandom(5000))
    write(top, "数据/空的.txt", b"")
    os.makedirs(os.path.join(top, "Velmora", "数据", "空文件夹"))
    os.chmod(write(top, "只读.txt", b"read-only in the folder"), 0o444)


def large_tree(top):
    """About 24 MiB in 600 files, ten folders of sixty, nested two deep; half compressible text,
    half random bytes."""
    rng = random.Random(19)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(500)]
    for i in range(600):
        folder = f"部分{i % 10}/组{i % 3}"
        size = 40 * 1024 + (i * 977) % (2 * 1024)
        if i % 2:
            data = rng.randbytes(size)
        else:
            data = b" ".join(rng.choice(words) for _ in range(size // 5))[:size]
        write(top, f"{folder}/文件{i:04}.{'bin' if i % 2 else 'txt'}", data)


LONG = "长" * 60 + "/" + "长" * 60 + "/" + "名" * 12 + ".txt"
# Each folder the build refuses: what it holds, and the words its error must hold.
BAD = [
    ("name GBK cannot spell", lambda t: write(t, "ก.txt", b"x"), ["Velmora/ก.txt", "GBK"]),
    ("path over the limit", lambda t: write(t, LONG, b"x"), ["Velmora/" + LONG, "path limit"]),
    ("empty folder tree", lambda t: os.makedirs(os.path.join(t, "Velmora", "a", "b")),
     ["only folders"]),
]


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env)


def configure(folder, env=None):
    return run(["cmake", "-S", SOURCE, "-B", TREE, "--preset", "mingw",
                f"-DVELMORA_PAYLOAD_DIR={folder}"], env)


def build(env=None):
    start = time.monotonic()
    result = run(["cmake", "--build", TREE, "--target", "VelmoraSetup", "--", f"-j{os.cpu_count()}"],
                 env)
    return result, time.monotonic() - start


def signed_build(folder):
    key = os.path.join(WORK, "key")
    with open(os.path.join(SOURCE, "resources", "art", "product.json"), encoding="utf-8") as f:
        publisher = json.load(f)["company"]
    run([os.path.join(SOURCE, "tests", "resources", "signing", "make_test_key.sh"), key, publisher])
    env = dict(os.environ, VELMORA_SIGN_PFX=os.path.join(key, "signer.p12"),
               VELMORA_SIGN_PASS_FILE=os.path.join(key, "password"))
    result = configure(folder, env)
    expect(result.returncode == 0, f"signed: configure failed:\n{result.stderr}")
    result, _ = build(env)
    expect(result.returncode == 0, f"signed: build failed:\n{result.stdout[-3000:]}")
    result = run(["osslsigncode", "verify", "-CAfile", os.path.join(key, "ca.pem"), "-in", INSTALLER])
    expect("Signature verification: ok" in result.stdout,
           f"signed: the installer does not verify:\n{result.stdout}{result.stderr}")


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


def build_installer(name, make):
    folder = os.path.join(WORK, name)
    make(folder)
    result = configure(folder)
    expect(result.returncode == 0, f"{name}: configure failed:\n{result.stdout}{result.stderr}")
    result, seconds = build()
    expect(result.returncode == 0, f"{name}: build failed:\n{result.stdout[-3000:]}")
    if result.returncode == 0:
        shutil.copy(INSTALLER, os.path.join(WORK, name + ".exe"))
        print(f"{name}: installer of {os.path.getsize(INSTALLER)} bytes built in {seconds:.1f} s")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    build_installer("small", small_tree)
    build_installer("large", large_tree)

    for what, make, words in BAD:
        folder = os.path.join(WORK, "bad")
        shutil.rmtree(folder, ignore_errors=True)
        make(folder)
        os.remove(INSTALLER) if os.path.exists(INSTALLER) else None
        result = configure(folder)
        expect(result.returncode == 0, f"{what}: configure failed:\n{result.stderr}")
        result, _ = build()
        output = result.stdout + result.stderr
        expect(result.returncode != 0, f"{what}: the build succeeded")
        for word in words:
            expect(word in output, f"{what}: {word!r} not in the error:\n{output[-2000:]}")
        expect(not os.path.exists(INSTALLER), f"{what}: an installer was made")

    result = configure(os.path.join(WORK, "no-such-folder"))
    # CMake wraps its messages at a width of its own: the words are looked for across the breaks.
    expect(result.returncode != 0 and "holds no product folder" in " ".join(result.stderr.split()),
           f"a folder without Velmora/ configures:\n{result.stderr}")
    signed_build(os.path.join(WORK, "small"))
    shutil.rmtree(TREE, ignore_errors=True)  # the installers are copied out; the tree is large
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
