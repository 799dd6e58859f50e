#!/usr/bin/env python3
"""Writes cmake/static-programs.order: the functions a door run and a checker run execute.

The static programs are linked with lld's --symbol-ordering-file (cmake/StaticPrograms.cmake),
which puts these functions together at the start of the code. The kernel maps a program's code
in 64 KiB pieces around each page it touches, so with the run's 700-odd functions scattered over
1.8 MB almost all of it becomes resident; gathered, about a third. Names the programs no longer
have are ignored, so a stale list only orders less; run this again after larger changes:

    cmake/update_symbol_order.py BUILD      # BUILD: a build tree with TAMARACK_STATIC_PROGRAMS

Needs valgrind (callgrind lists every instruction executed) and the programs of BUILD. The door
runs as bench/run.sh runs it, on a pseudo-terminal with a DOOR.SYS caller, once with the sample
screen and once with a screen shown page by page; the checker runs `show` and `rewrite`.
"""
import bisect
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(SRC, "cmake", "static-programs.order")


def run_on_pty(argv, cwd, answer=b"Continue", timeout=120):
    """Runs argv on a pseudo-terminal, sending CR each time `answer` appears."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TAMARACK_CONSOLE"] = "none"
        os.environ.pop("TAMARACK_LINE", None)
        os.execvp(argv[0], argv)
    seen, answered, end = b"", 0, time.time() + timeout
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # EIO: the program has ended
            break
        if not chunk:
            break
        seen += chunk
        while seen.count(answer) > answered:
            answered += 1
            os.write(fd, b"\r")
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return status


def install_door(directory, screen=None):
    os.makedirs(directory)
    for name in ("MARI!.SPE", "MARI!.USR", "mari!.scr"):
        shutil.copy(os.path.join(SRC, "dist", name), directory)
    if screen:
        shutil.copy(screen, os.path.join(directory, "mari!.scr"))
    with open(os.path.join(directory, "MARI!.SYS"), "w") as f:
        f.write("0\r\n")
    shutil.copy(os.path.join(SRC, "tests", "dropfiles", "fixtures", "text", "DOOR.SYS"),
                os.path.join(directory, "door.sys"))
    with open(os.path.join(directory, "MARIGOLD.CFG"), "w") as f:
        f.write(os.path.join(directory, "door.sys") + "\r\nThe Board\r\nPat\r\nSysop\r\n")


def executed(program, argv, cwd, work, tag, pty_run=True):
    """The addresses of the instructions `program` executes running argv, by callgrind, as in
    the program file (a PIE runs elsewhere: where main starts tells by how much)."""
    out = os.path.join(work, tag + ".callgrind")
    grind = ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no",
             "--compress-strings=no", "--demangle=no", "--callgrind-out-file=" + out,
             program] + argv
    if pty_run:
        status = run_on_pty(grind, cwd)
    else:
        status = subprocess.run(grind, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
    if status != 0:
        sys.exit(f"{tag}: {os.path.basename(program)} ended with status {status}")
    addresses, start, fn = set(), None, None
    with open(out) as f:
        for line in f:
            if line.startswith("fn="):
                fn = line[3:].strip()
                continue
            m = re.match(r"^0x([0-9a-f]+) ", line)
            if m:
                a = int(m.group(1), 16)
                addresses.add(a)
                if fn == "main":
                    start = a if start is None else min(start, a)
    if start is None:
        sys.exit(f"{tag}: callgrind saw no main in {program}")
    return addresses, start


def functions(program, runs):
    """The functions holding the instructions of `runs` ((addresses, main's address) pairs),
    in the program's own order, with every implementation of an IFUNC one of them is (the
    machine that runs the program may choose another than valgrind's)."""
    symbols, ifuncs, entry = [], set(), None
    nm = subprocess.run(["nm", "-S", "--defined-only", program], capture_output=True,
                        text=True, check=True).stdout
    for line in nm.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW":
            symbols.append((int(parts[0], 16), int(parts[1], 16), parts[3]))
            if parts[3] == "main":
                entry = int(parts[0], 16)
        elif len(parts) >= 3 and parts[-2] == "i":
            ifuncs.add(parts[-1])
    symbols.sort()
    starts = [s[0] for s in symbols]
    hit = set()
    for addresses, start in runs:
        for a in addresses:
            a -= start - entry
            i = bisect.bisect_right(starts, a) - 1
            if i >= 0 and symbols[i][0] <= a < symbols[i][0] + symbols[i][1]:
                hit.add(i)
    names = [symbols[i][2] for i in sorted(hit)]
    prefixes = {"__" + f.lstrip("_") + "_" for f in ifuncs}
    prefixes = {p for p in prefixes if any(n.startswith(p) for n in names)}
    names += [n for _, _, n in symbols if any(n.startswith(p) for p in prefixes)]
    return list(dict.fromkeys(names))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    door = os.path.join(build, "app", "marigold")
    checker = os.path.join(build, "tools", "tamarack-dropfile", "tamarack-dropfile")
    for p in (door, checker):
        if not os.access(p, os.X_OK):
            sys.exit(f"missing {p}: build first")
    if shutil.which("valgrind") is None:
        sys.exit("needs valgrind (apt-get install valgrind)")
    work = tempfile.mkdtemp(prefix="mari-order.")
    try:
        paged = os.path.join(work, "paged.scr")
        with open(paged, "w") as f:
            line = "".join(chr(33 + i % 90) for i in range(98))
            f.write((line + "\r\n") * 200)
        install_door(os.path.join(work, "door"))
        install_door(os.path.join(work, "paged"), paged)
        door_runs = []
        for tag in ("door", "paged"):
            d = os.path.join(work, tag)
            door_runs.append(executed(door, [os.path.join(d, "MARIGOLD.CFG")], d, work, tag))
        check_runs = []
        d = os.path.join(work, "door")
        for verb in ("show", "rewrite"):
            check_runs.append(executed(checker, [verb, os.path.join(d, "MARIGOLD.CFG")], d, work,
                                       verb, pty_run=False))
        names = functions(door, door_runs)
        known = set(names)
        names += [n for n in functions(checker, check_runs) if n not in known]
    finally:
        shutil.rmtree(work)
    with open(OUT, "w") as f:
        f.write("# The functions a run of marigold and of tamarack-dropfile executes, for lld's\n"
                "# --symbol-ordering-file (cmake/StaticPrograms.cmake). Written by\n"
                "# cmake/update_symbol_order.py; do not edit by hand.\n")
        f.write("\n".join(names) + "\n")
    print(f"{len(names)} functions in {OUT}")


if __name__ == "__main__":
    main()
