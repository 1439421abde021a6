"""Runs one scenario through kelvor-run from a folder of the check's own."""
import json
import os
import subprocess


def run_scenario(runner, folder, scenario):
    """Writes the scenario into the folder and runs it there; "" when it ran
    to its end, else what kelvor-run said."""
    with open(os.path.join(folder, "scenario.json"), "w", encoding="utf-8") as f:
        json.dump(scenario, f, ensure_ascii=False)
    done = subprocess.run([runner, "scenario.json"], cwd=folder, capture_output=True)
    if done.returncode == 0:
        return ""
    return f"kelvor-run exit {done.returncode}: {done.stdout.decode('utf-8', 'replace')[-2000:]}"
