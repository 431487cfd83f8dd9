"""The environment the Python tests start a script with, and the one of a
busy caller's shell that they must not depend on.

A test that starts a script gives it clean_env(): none of the caller's
variables (an OMP_NUM_THREADS, QVL_JOBS or PYTHONPATH of the shell that
started the suite would change what the script does), only PATH, and then
the case's own. busy_shell() is what such a shell may hold, for a test to
set in its own environment and show that no case inherits it.
"""
import os

# The project's modules a script imports from bench/ and scripts/.
OWN_MODULES = ("benchlib", "frame_count", "qvl_jobs", "shown")


def clean_env(extra=None):
    """PATH and the case's own variables (extra), nothing else."""
    env = {"PATH": os.environ.get("PATH", os.defpath)}
    env.update(extra or {})
    return env


def decoys(folder):
    """A folder (made in folder) of modules named as the project's own, each
    of which ends the Python that imports it with a line saying so: on
    PYTHONPATH it shows a script that imports a module other than its
    own."""
    path = os.path.join(folder, "decoys")
    os.makedirs(path, exist_ok=True)
    for name in OWN_MODULES:
        with open(os.path.join(path, name + ".py"), "w") as f:
            f.write("raise SystemExit('a decoy %s.py on PYTHONPATH was imported in place of the project\\'s own')\n"
                    % name)
    return path


def busy_shell(folder):
    """Variables a caller's shell may hold that change what the scripts and
    the runner do: OpenMP's thread counts, a job count, a Python that leaves
    the script's folder off its import path and a PYTHONPATH of decoys
    (made in folder) before the project's own folders, and the runner's
    interpreter switch and frame log."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return {"OMP_NUM_THREADS": "1", "OMP_THREAD_LIMIT": "2", "QVL_JOBS": "3", "PYTHONSAFEPATH": "1",
            "PYTHONPATH": os.pathsep.join([decoys(folder), os.path.join(root, "scripts"),
                                           os.path.join(root, "bench")]),
            "QUARVEL_FORCE_INTERP": "1", "QUARVEL_FRAME_LOG": os.path.join(folder, "frames.log")}
