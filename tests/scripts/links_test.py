#!/usr/bin/env python3
"""scripts/build, scripts/test and scripts/demo started through a link, as a
user puts one in ~/bin: each finds the project's root through the link and
does there what it does when started by its own path.

The scripts run in a copy of scripts/ in a project folder whose name holds a
space, with stand-ins of cmake, ctest, scripts/m68k-to-gen and the built
runner that note where they ran and what they were given; each is started
through a link from another folder: an absolute link, a relative one and a
link to a link, with a CDPATH that names a folder "scripts" elsewhere.

Besides, every file of scripts/ and bench/ that starts with "#!" can be
started by its path: it has the run bit.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from clean_env import clean_env  # noqa: E402

# Each notes "<name> <folder it ran in> <arguments>" a line.
STAND_IN = '#!/bin/sh\nprintf "%%s %%s %%s\\n" %s "$PWD" "$*" >>"%s"\n'

# What each script asks of the stand-ins, run from the project's root (the
# build's folder for ctest), with QVL_JOBS=2.
CONFIGURED = ["cmake {root} --build build -j 2 --target quarvel demo_game_image", "cmake {root} --build build -j 2"]
WANT = {
    "build": CONFIGURED,
    "test": CONFIGURED + ["m68k-to-gen {root} --check", "ctest {root}/build --output-on-failure -j 2 --timeout 900"],
    "demo": CONFIGURED[:1] + ["quarvel {root} --max-frames 5 build/demo/demo_game.bin"],
}
ARGS = {"build": [], "test": [], "demo": ["--max-frames", "5"]}
# How the link is made: to the script's absolute path, by a relative path,
# or to another link.
LINKS = ["absolute", "relative", "chain"]


def stand_in(path, name, log):
    with open(path, "w") as f:
        f.write(STAND_IN % (name, log))
    os.chmod(path, 0o755)


def project(tmp, log):
    """A project folder with the scripts and the stand-ins, its build
    configured; the folder of the stand-in tools."""
    root = os.path.join(tmp, "my project")
    os.makedirs(os.path.join(root, "build", "host"))
    shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(root, "scripts"))
    stand_in(os.path.join(root, "scripts", "m68k-to-gen"), "m68k-to-gen", log)
    stand_in(os.path.join(root, "build", "host", "quarvel"), "quarvel", log)
    open(os.path.join(root, "build", "build.ninja"), "w").close()
    tools = os.path.join(tmp, "bin")
    os.makedirs(tools)
    for tool in ("cmake", "ctest"):
        stand_in(os.path.join(tools, tool), tool, log)
    # A CDPATH trap: a folder named scripts that is not the project's.
    os.makedirs(os.path.join(tmp, "elsewhere", "scripts"))
    return root, tools


def link(tmp, root, script, how):
    """The link a user starts, made as how says, in tmp/links."""
    links = os.path.join(tmp, "links")
    os.makedirs(links, exist_ok=True)
    target = os.path.join(root, "scripts", script)
    path = os.path.join(links, "qvl-%s-%s" % (script, how))
    if how == "relative":
        target = os.path.relpath(target, links)
    elif how == "chain":
        first = os.path.join(links, "first-%s" % script)
        os.symlink(target, first)
        target = first
    os.symlink(target, path)
    return path


def not_runnable():
    """The files of scripts/ and bench/ that name their interpreter but
    cannot be started by their path."""
    found = []
    for folder in ("scripts", "bench"):
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(ROOT, folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    if f.read(2) == b"#!" and not os.access(path, os.X_OK):
                        found.append("%s/%s" % (folder, name))
    return found


def main():
    # One check: every such file has the run bit.
    failures = ["%s start with #! but have no run bit" % ", ".join(not_runnable())] if not_runnable() else []
    runs = 1
    with tempfile.TemporaryDirectory(prefix="qvl_links_test_") as tmp:
        log = os.path.join(tmp, "ran.log")
        root, tools = project(tmp, log)
        for script in WANT:
            for how in LINKS:
                runs += 1
                if os.path.exists(log):
                    os.remove(log)
                path = link(tmp, root, script, how)
                env = clean_env({"PATH": tools + os.pathsep + os.environ.get("PATH", os.defpath), "QVL_JOBS": "2",
                                 "CDPATH": os.path.join(tmp, "elsewhere")})
                r = subprocess.run([path] + ARGS[script], cwd=os.path.join(tmp, "elsewhere"), env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                ran = []
                if os.path.exists(log):
                    with open(log) as f:
                        ran = f.read().splitlines()
                want = [line.format(root=root) for line in WANT[script]]
                if r.returncode != 0 or ran != want:
                    failures.append("scripts/%s through a link (%s): status %d, ran %r, not 0 and %r; standard "
                                    "error %r" % (script, how, r.returncode, ran, want, r.stderr[:300]))
    for f in failures:
        print(f)
    print("%d passed, %d failed" % (runs - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
