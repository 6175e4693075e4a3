#!/usr/bin/env python3
"""Checks every project include against the layer order and the link lines.

Usage: scripts/check_layers.py [BUILD_DIR]   (default: build, configured)

Reads BUILD_DIR/layer_map.txt (written by cmake/Layers.cmake) and reports,
one line each, every file of the source areas and of bench/ that includes
  - a header of a higher layer than its own: "(layer A above layer B)";
  - a header of another target that its target does not link directly:
    "(target U not linked by T)";
  - or that lies in a source folder missing from the layer order.
Exits 1 when it reported anything.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
CXX_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".def", ".inc")


def read_map(path):
    layers, targets = [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "layer":
                layers.append(fields[1])
            elif fields[0] == "target":
                name, links, sources = fields[1:4]
                targets[name] = (set(filter(None, links.split(";"))), list(filter(None, sources.split(";"))))
    return layers, targets


class Tree:
    def __init__(self, layers, targets, includes):
        self.rank = {layer: i for i, layer in enumerate(layers)}
        self.areas = {layer.split("/")[0] for layer in layers}
        self.links = {name: links for name, (links, _) in targets.items()}
        self.targets_of_file = {}
        self.direct, self.below = {}, {}  # folder -> {target: sources in it / at or below it}
        for name, (_, sources) in targets.items():
            for source in sources:
                self.targets_of_file.setdefault(source, set()).add(name)
                d = os.path.dirname(source)
                count(self.direct, d, name)
                while d:
                    count(self.below, d, name)
                    d = os.path.dirname(d)
        self.compiled_by = {}  # header -> targets of the sources that include it
        for path, headers in includes.items():
            for header in headers:
                self.compiled_by.setdefault(header, set()).update(self.targets_of_file.get(path, ()))

    def layer_of(self, path):
        """The longest layer folder that contains `path`, or None."""
        parts = os.path.dirname(path).split("/")
        for n in range(len(parts), 0, -1):
            candidate = "/".join(parts[:n])
            if candidate in self.rank:
                return candidate
        return None

    def in_area(self, path):
        return path.split("/")[0] in self.areas

    def checked(self, path):
        """Source areas and benchmarks; the test tree is not checked yet."""
        return self.in_area(path) or path.startswith("bench/")

    def home(self, path):
        """The targets of the nearest folder above `path` that has sources:
        sources right in it first, else sources below it."""
        d = os.path.dirname(path)
        while d:
            found = self.direct.get(d) or self.below.get(d)
            if found:
                return found
            d = os.path.dirname(d)
        return {}

    def targets(self, path):
        """The targets a file belongs to: those that compile it (a source file)
        or, for a header, one target of its home folder: of those that include
        it, the one with the most sources there."""
        if path in self.targets_of_file or path.endswith((".cpp", ".cc")):
            return self.targets_of_file.get(path, set())
        home = self.home(path)
        candidates = (self.compiled_by.get(path, set()) & home.keys()) or home.keys()
        return {max(candidates, key=lambda t: (home[t], t))} if candidates else set()


def count(table, folder, target):
    per_folder = table.setdefault(folder, {})
    per_folder[target] = per_folder.get(target, 0) + 1


def tracked_files():
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                         cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return [f for f in out.splitlines() if f.endswith(CXX_SUFFIXES) and os.path.isfile(os.path.join(ROOT, f))]


def resolve(path, header):
    for candidate in (os.path.join(os.path.dirname(path), header), header):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None  # a system or generated header


def violations(tree, path, headers):
    layer = tree.layer_of(path)
    if tree.in_area(path) and layer is None:
        yield f"{path}: folder {os.path.dirname(path)} is not in the layer order (ZRK_LAYERS in CMakeLists.txt)"
        return
    for header, included in headers.items():
        included_layer = tree.layer_of(included)
        if layer and included_layer and tree.rank[included_layer] > tree.rank[layer]:
            yield f"{path}: includes {header} (layer {included_layer} above layer {layer})"
            continue
        own = tree.targets(path)
        for owner in sorted(tree.targets(included) - own):
            for target in sorted(t for t in own if owner not in tree.links[t]):
                yield f"{path}: includes {header} (target {owner} not linked by {target})"


def project_includes(path):
    """The project headers `path` includes: spelling -> path in the tree."""
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        spelled = INCLUDE.findall(f.read())
    return {header: included for header in spelled if (included := resolve(path, header))}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    map_file = os.path.join(ROOT, build, "layer_map.txt")
    if not os.path.isfile(map_file):
        sys.exit(f"{map_file} is missing: configure {build}/ first")
    includes = {path: project_includes(path) for path in tracked_files()}
    tree = Tree(*read_map(map_file), {path: set(headers.values()) for path, headers in includes.items()})
    found = 0
    for path, headers in filter(lambda item: tree.checked(item[0]), includes.items()):
        for line in violations(tree, path, headers):
            print(line)
            found += 1
    if found:
        print(f"{found} include(s) break the layer order or the link lines")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
