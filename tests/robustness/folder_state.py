"""What the robustness checks compare before and after a run."""

import os


def folder_state(folder):
    """Every file of `folder`, by name, with its bytes."""
    state = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as entry:
            state[name] = entry.read()
    return state
