#!/usr/bin/env python3
"""Compares what two builds of the program show from outside, whole and byte
for byte: the listings (--list-components, --list-parameters as text and
JSON) and every instance's debug-server answers at time 0 (properties,
functions, resource groups and resources with their values, memory spaces,
event sources). A change to how the tree or its records are built must
leave all of it as it was.

Usage: scripts/compare_views.py OLD_PROGRAM NEW_PROGRAM [--set PATH=VALUE]...
Exit status 0 when every view is the same, 1 with a unified diff otherwise.
"""

import argparse
import difflib
import json
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from zrkopal import OpalClient, OpalError  # noqa: E402

LISTINGS = (["--list-components"], ["--list-parameters"], ["--list-parameters=json"])
LISTENING = re.compile(r"^Opal debug server listening on (\S+):(\d+)$")
# Asked of every instance without arguments; an error answer is a view too.
QUESTIONS = ("instance_getProperties", "instance_getFunctionInfo", "resource_getListOfResourceGroups",
             "resource_getList", "memory_getMemorySpaces", "event_getEventSources")
# A long line is shown as its start and the part around its first difference
# from the line it replaced: some answers are tens of kilobytes.
SHOWN = 300
# Resources read per request.
READ_BATCH = 64
ENVIRONMENT = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")


def listing(program, settings, option):
    done = subprocess.run([program, *settings, *option], capture_output=True, env=ENVIRONMENT, timeout=120,
                          check=False)
    return f"{' '.join(option)}: status {done.returncode}\n".encode() + done.stdout + done.stderr


def ask(client, inst_id, method, params=None):
    try:
        return client.call(inst_id, method, params)
    except OpalError as error:
        return {"error": error.code, "message": str(error)}


def resource_values(client, inst_id, resources):
    if not isinstance(resources, list):
        return None
    ids = [resource["rscId"] for resource in resources]
    return [ask(client, inst_id, "resource_read", {"rscIds": ids[at:at + READ_BATCH]})
            for at in range(0, len(ids), READ_BATCH)]


def debug_views(program, settings):
    """One line per instance and question, in instance-name order."""
    process = subprocess.Popen([program, *settings, "--debug-server=0", "--debug-start-stopped"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=ENVIRONMENT)
    try:
        for line in process.stdout:
            found = LISTENING.match(line.rstrip("\n"))
            if found:
                break
        else:
            raise RuntimeError(f"{program} did not start its debug server")
        lines = []
        with OpalClient(found.group(1), int(found.group(2)), timeout=120) as client:
            client.register("compare_views")
            instances = [info for info in client.call(0, "instanceRegistry_getList")
                         if info["instName"] != client.inst_name]
            for info in sorted(instances, key=lambda info: info["instName"]):
                views = {question: ask(client, info["instId"], question) for question in QUESTIONS}
                # The one answer that differs from run to run.
                if isinstance(views["instance_getProperties"], dict):
                    views["instance_getProperties"].pop("pid", None)
                views["resource_read"] = resource_values(client, info["instId"], views["resource_getList"])
                for question, answer in views.items():
                    lines.append(f"{info['instName']} {question} {json.dumps(answer, sort_keys=True, default=repr)}")
        return ("\n".join(lines) + "\n").encode()
    finally:
        process.terminate()
        process.wait(timeout=60)


def views(program, settings):
    return [("listings " + " ".join(option), listing(program, settings, option)) for option in LISTINGS] + [
        ("debug server", debug_views(program, settings))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--set", action="append", default=[], metavar="PATH=VALUE")
    arguments = parser.parse_args()
    settings = [f"--set={setting}" for setting in arguments.set]
    same = True
    for (name, old), (_, new) in zip(views(arguments.old, settings), views(arguments.new, settings)):
        if old == new:
            print(f"same: {name} ({len(old)} bytes)")
            continue
        same = False
        print(f"DIFFERENT: {name}")
        print_diff(old.decode(errors="replace").splitlines(), new.decode(errors="replace").splitlines())
    return 0 if same else 1


def shown(line, at):
    """The line, or its start and the part from a little before column `at`."""
    if len(line) <= SHOWN:
        return line
    start = max(at - SHOWN // 2, SHOWN // 5)
    return f"{line[:SHOWN // 5]} ... [column {start}] {line[start:start + SHOWN]}"


def print_diff(old_lines, new_lines):
    """A unified diff without context, each replaced line beside its
    replacement and shown around their first difference."""
    print("--- old\n+++ new")
    matcher = difflib.SequenceMatcher(None, old_lines, new_lines, autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal":
            continue
        print(f"@@ -{i1 + 1},{i2 - i1} +{j1 + 1},{j2 - j1} @@")
        for k in range(max(i2 - i1, j2 - j1)):
            old = old_lines[i1 + k] if i1 + k < i2 else None
            new = new_lines[j1 + k] if j1 + k < j2 else None
            at = 0
            if old is not None and new is not None:
                at = next((c for c, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
            if old is not None:
                print("-" + shown(old, at))
            if new is not None:
                print("+" + shown(new, at))


if __name__ == "__main__":
    sys.exit(main())
