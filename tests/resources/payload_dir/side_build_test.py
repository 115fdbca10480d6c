#!/usr/bin/env python3
"""A release packs its own folder: a side build of the installer configured with
VELMORA_PAYLOAD_DIR, first with a small foreign tree (its longest path as long as the packer
takes) and a generated larger one (the installers that tree_install_test runs under Wine), then
with each folder the build must refuse, with its error naming the file and no installer. Then
scripts/release, as a release engineer runs it: in a fresh build folder where GoogleTest cannot
be found, its last line the installer of the small tree; a rebuild after a file's bytes change
with its time kept packs the change, and one with nothing changed writes nothing; last, signed
with a throwaway key made here, its installer verifies. Run in a zone far from UTC (ctest sets
TZ=Asia/Shanghai): the packed times are UTC whatever the zone, which the installs then show.

    side_build_test.py SOURCE_DIR WORK_DIR
"""
import json
import os
import random
import shutil
import subprocess
import sys
import time
import zipfile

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


def long_name(total):
    """A file under Velmora/ whose path under C:\\ takes `total` bytes of GBK: folders of 60
    Chinese characters (180 bytes of UTF-8: a Linux name holds 255), then the rest."""
    rest = total - len("C:\\Velmora\\")
    parts = []
    while rest > 122:
        parts.append("长" * 60)
        rest -= 121
    name = "/".join(parts + ["名" * (rest // 2) + "x" * (rest % 2)])
    assert len(("C:\\Velmora\\" + name).encode("gbk")) == total
    return name


# The longest path the packer takes: 259 bytes of GBK under C:\, in C:\Velmora once installed
# (the unpacking aside, in a folder with a longer name, must not count against it).
LONGEST = long_name(259)


def small_tree(top):
    """Chinese names, folders three deep, an empty folder, a read-only file, an odd second, the
    longest path, a file older than 1980."""
    write(top, "说明.txt", "安装后请阅读。\r\n".encode("gbk"), mtime=1582979697)  # 2020-02-29 12:34:57
    write(top, "bin/Tool.exe", b"MZ" + bytes(range(256)) * 40)
    write(top, "数据/图层/第三层/深处.dat", os.urandom(5000))
    write(top, "数据/空的.txt", b"")
    os.makedirs(os.path.join(top, "Velmora", "数据", "空文件夹"))
    os.chmod(write(top, "只读.txt", b"read-only in the folder"), 0o444)
    write(top, LONGEST, b"the longest path")
    write(top, "旧版/1970.txt", b"made before 1980", mtime=86400)  # packed as 1980-01-01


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
    ("path one byte over the longest", lambda t: write(t, long_name(260), b"x"),
     ["Velmora/" + long_name(260), "path limit"]),
    ("device name", lambda t: write(t, "bin/CON.txt", b"x"), ["Velmora/bin/CON.txt", "device"]),
    ("name ending in a dot", lambda t: write(t, "说明.", b"x"), ["Velmora/说明.", "trailing"]),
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


def release(product, build, env=None):
    """scripts/release: its exit code, its last line and all it printed."""
    result = run([os.path.join(SOURCE, "scripts", "release"), product, build], env)
    output = result.stdout + result.stderr
    lines = result.stdout.splitlines()
    return result.returncode, lines[-1] if lines else "", output


def outputs(build):
    """Each file the build made for the installer, with its inode and time."""
    found = {}
    for folder in ("app", "resources"):
        for root, dirs, files in os.walk(os.path.join(build, folder)):
            dirs[:] = [d for d in dirs if d != "CMakeFiles"]
            for name in files:
                st = os.stat(os.path.join(root, name))
                found[os.path.relpath(os.path.join(root, name), build)] = (st.st_ino, st.st_mtime_ns)
    return found


def release_checks():
    product = os.path.join(WORK, "release-product")
    shutil.copytree(os.path.join(WORK, "small"), product, symlinks=True)
    build = os.path.join(WORK, "release")
    installer = os.path.join(build, "app", "VelmoraSetup.exe")
    # A release configure needs no GoogleTest: here CMake finds none, as on a machine without it.
    result = run(["cmake", "-S", SOURCE, "-B", build, "--preset", "mingw", "-DBUILD_TESTING=OFF",
                  "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", f"-DVELMORA_PAYLOAD_DIR={product}"])
    expect(result.returncode == 0, f"release: configure without GoogleTest failed:\n{result.stderr}")
    code, last, output = release(product, build)
    expect(code == 0 and last == installer, f"release: exit {code}, last line {last!r}:\n{output}")
    expect(not os.path.exists(os.path.join(build, "tests")), "release: tests configured")
    small = read(os.path.join(WORK, "small.exe"))
    expect(os.path.exists(installer) and read(installer) == small,
           "release: the installer is not the small tree's (reproducible) installer")

    # A file's bytes change while its size and time stay: the next build packs the change.
    changed = os.path.join(product, "Velmora", "数据", "图层", "第三层", "深处.dat")
    st = os.stat(changed)
    data = bytearray(read(changed))
    data[0] ^= 0xFF
    with open(changed, "wb") as f:
        f.write(data)
    os.utime(changed, ns=(st.st_atime_ns, st.st_mtime_ns))
    code, last, output = release(product, build)
    expect(code == 0 and last == installer, f"release again: exit {code}:\n{output}")
    archive = read(os.path.join(build, "resources", "payload", "Velmora.zip"))
    with zipfile.ZipFile(os.path.join(build, "resources", "payload", "Velmora.zip")) as z:
        packed = z.read("Velmora/数据/图层/第三层/深处.dat".encode("gbk").decode("cp437"))
    expect(packed == bytes(data), "release again: the changed bytes are not packed")
    image = read(installer)
    expect(image != small and image.count(archive) == 1,
           "release again: the installer does not carry the new archive")

    # Nothing changed: nothing the installer is made of is written again.
    before = outputs(build)
    code, last, output = release(product, build)
    expect(code == 0 and last == installer, f"release a third time: exit {code}:\n{output}")
    after = outputs(build)
    rewritten = sorted(name for name in after if before.get(name) != after[name])
    expect(not rewritten, f"release with nothing changed wrote {rewritten}")

    # Signed, as scripts/sign signs, when the key is in the environment.
    key = os.path.join(WORK, "key")
    with open(os.path.join(SOURCE, "resources", "art", "product.json"), encoding="utf-8") as f:
        publisher = json.load(f)["company"]
    run([os.path.join(SOURCE, "tests", "resources", "signing", "make_test_key.sh"), key, publisher])
    env = dict(os.environ, VELMORA_SIGN_PFX=os.path.join(key, "signer.p12"),
               VELMORA_SIGN_PASS_FILE=os.path.join(key, "password"))
    code, last, output = release(product, build, env)
    expect(code == 0 and last == installer, f"signed release: exit {code}:\n{output}")
    result = run(["osslsigncode", "verify", "-CAfile", os.path.join(key, "ca.pem"), "-in", installer])
    expect("Signature verification: ok" in result.stdout,
           f"signed: the installer does not verify:\n{result.stdout}{result.stderr}")

    # A refused folder: the error names the file, and the last run's installer is gone with it.
    write(product, "bin/CON.txt", b"x")
    code, last, output = release(product, build)
    expect(code != 0 and "Velmora/bin/CON.txt" in output and not os.path.exists(installer),
           f"release of a refused folder: exit {code}, installer left "
           f"{os.path.exists(installer)}:\n{output}")
    shutil.rmtree(build, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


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
    wrong_case = os.path.join(WORK, "wrong-case")
    os.makedirs(os.path.join(wrong_case, "velmora"))
    result = configure(wrong_case)
    expect(result.returncode != 0 and "holds velmora/: rename it to Velmora" in
           " ".join(result.stderr.split()), f"velmora/ gets no hint:\n{result.stderr}")
    release_checks()
    shutil.rmtree(TREE, ignore_errors=True)  # the installers are copied out; the tree is large
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
