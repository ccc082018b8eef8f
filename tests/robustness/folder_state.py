"""What the robustness checks share: what they compare before and after a
run, and whether this machine can trace one."""

import os
import shutil
import subprocess


def folder_state(folder):
    """Every file of `folder`, by name, with its bytes."""
    state = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as entry:
            state[name] = entry.read()
    return state


def why_runs_cannot_be_traced():
    """None where strace can trace a run here, else why not."""
    if shutil.which("strace") is None:
        return "strace is missing"
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True,
                           check=False)
    return None if probe.returncode == 0 else "this machine forbids ptrace"
