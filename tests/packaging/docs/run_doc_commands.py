#!/usr/bin/python3
"""Runs the command blocks of the docs as a reader would, each on a fresh
Wine prefix and a fresh install tree, and fails when one does not work as
written.

Usage: run_doc_commands.py SOURCE_DIR BUILD_DIR CMAKE [DOC...]
(by default README.md and every docs/*.md)

Every shell block (```sh) of a doc carries a marker on the line before it:

    <!-- doc-test: run[; in: FOLDER][; files: NAME=PATH[, ...]][; prints: TEXT] -->
    <!-- doc-test: not run: WHY -->

A block to run gets a home folder of its own (so ~/.wine-voveved and Wine's
default prefix are new), an install tree of the build for PREFIX and
/path/to/installed/bin, and the files named (PATH from SOURCE_DIR) in its
working folder and in the tree's bin/. It starts in a new empty folder, or
in FOLDER (PREFIX/bin, say) when the doc says where its commands are typed.
It runs under sh -e with no input,
must exit 0 within its time and, with prints, print TEXT on a line of its
own. A block without a marker fails the test, so that a new one is run or
says why not. Lists every block with what became of it.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Generous: a fresh prefix alone takes Wine some 20 s on a loaded machine.
BLOCK_SECONDS = 300
MARKER = re.compile(r"^\s*<!--\s*doc-test:\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")
SHELLS = ("sh", "shell", "bash")


def blocks(path):
    """(line, marker or None, code) per shell block of the doc."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found, at = [], 0
    while at < len(lines):
        fence = FENCE.match(lines[at])
        if not fence:
            at += 1
            continue
        indent, language, start = fence.group(1), fence.group(2), at
        at += 1
        code = []
        while at < len(lines) and lines[at].strip() != "```":
            code.append(lines[at][len(indent):] if lines[at].startswith(indent) else lines[at])
            at += 1
        at += 1
        if language in SHELLS:
            marker = MARKER.match(lines[start - 1]) if start > 0 else None
            found.append((start + 1, marker.group(1) if marker else None, "\n".join(code) + "\n"))
    return found


def parse(marker):
    """('run', (folder, files), prints) or ('not run', why, None); None if
    malformed."""
    if marker.startswith("not run:") and marker[len("not run:"):].strip():
        return "not run", marker[len("not run:"):].strip(), None
    parts = [part.strip() for part in marker.split(";")]
    if parts[0] != "run":
        return None
    folder, files, prints = None, {}, []
    for part in parts[1:]:
        key, _, value = part.partition(":")
        if key == "files":
            for pair in value.split(","):
                name, _, source = pair.strip().partition("=")
                if not name or not source:
                    return None
                files[name] = source
        elif key == "in" and value.strip():
            folder = value.strip()
        elif key == "prints" and value.strip():
            prints.append(value.strip())
        else:
            return None
    return "run", (folder, files), prints


def end_sessions(folder):
    """Ends the Wine session of every prefix under folder."""
    for registry in glob.glob(os.path.join(folder, "**", "system.reg"), recursive=True):
        env = dict(os.environ, WINEPREFIX=os.path.dirname(registry))
        for option in ("-k", "-w"):
            subprocess.run(["wineserver", option], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def run_block(source, build, cmake, code, folder, files, prints):
    """None when the block worked, else what went wrong."""
    scratch = tempfile.mkdtemp(prefix="doc-commands-")
    try:
        home, work, tree = (os.path.join(scratch, name) for name in ("home", "work", "tree"))
        os.makedirs(home)
        os.makedirs(work)
        subprocess.run([cmake, "--install", build, "--prefix", tree], check=True,
                       stdout=subprocess.DEVNULL)
        for name, path in files.items():
            for folder in (work, os.path.join(tree, "bin")):
                shutil.copy(os.path.join(source, path), os.path.join(folder, name))
        def placed(text):
            text = text.replace("/path/to/installed/bin", tree + "/bin")
            return re.sub(r"\bPREFIX\b", tree, text)
        code = placed(code)
        start = placed(folder) if folder else work
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("WINE") and not name.startswith("PKG_CONFIG")}
        env["HOME"] = home
        # The session a block leaves (a holder, a background program) ends
        # with it, in whatever prefix the block chose.
        script = ("trap 'status=$?; wineserver -k 2>/dev/null || :; wineserver -w 2>/dev/null || :; "
                  "exit $status' EXIT\n" + code)
        log_path = os.path.join(scratch, "output.log")
        with open(log_path, "wb") as log:
            # A file, not a pipe: a holder the block starts keeps its output open.
            process = subprocess.Popen(["sh", "-e", "-c", script], cwd=start, env=env,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
            try:
                status = process.wait(timeout=BLOCK_SECONDS)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                status = None
        end_sessions(scratch)
        output = open(log_path, encoding="utf-8", errors="replace").read().replace("\r", "")
        if status is None:
            return "still running after %d s:\n%s" % (BLOCK_SECONDS, output)
        if status != 0:
            return "exit code %d:\n%s" % (status, output)
        for text in prints:
            if text not in output.split("\n"):
                return "no line \"%s\" in its output:\n%s" % (text, output)
        return None
    finally:
        end_sessions(scratch)
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    source, build, cmake, docs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    if not docs:
        docs = ["README.md"] + sorted(os.path.relpath(path, source)
                                      for path in glob.glob(os.path.join(source, "docs", "*.md")))
    faults, ran, skipped = [], 0, 0
    for doc in docs:
        for line, marker, code in blocks(os.path.join(source, doc)):
            where = "%s:%d" % (doc, line)
            parsed = parse(marker) if marker is not None else None
            if parsed is None:
                faults.append("%s: a shell block without a valid doc-test marker (%s)" % (
                    where, "none" if marker is None else marker))
                print("%s: no valid marker" % where, flush=True)
                continue
            if parsed[0] == "not run":
                skipped += 1
                print("%s: not run: %s" % (where, parsed[1]), flush=True)
                continue
            started = time.monotonic()
            fault = run_block(source, build, cmake, code, *parsed[1], parsed[2])
            ran += 1
            print("%s: %s (%.0f s)" % (where, "worked" if fault is None else "FAILED",
                                       time.monotonic() - started), flush=True)
            if fault is not None:
                faults.append("%s: %s\n%s" % (where, fault, code))
    for fault in faults:
        print(fault)
    if ran == 0:
        faults.append("no block was run")
    if faults:
        print("doc commands: %d of the blocks failed" % len(faults))
        return 1
    print("doc commands: every block worked as written (%d run, %d not run, each said why)" % (
        ran, skipped))
    return 0


if __name__ == "__main__":
    sys.exit(main())
