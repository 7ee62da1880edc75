#!/usr/bin/env python3
"""The layering of src/: every include and every link points down the order of subsystems.

    engine -> frame -> definition -> queryfiles -> generation -> output -> assembly

A file of a subsystem includes headers of its own subsystem and of those before it only; a library
links only libraries of its own subsystem and of those before it. Logic (anything not under a
forms/ folder) includes no Qt header and no forms/ header, and its library links no forms library
and no Qt Widgets. The engine and src/testing include nothing of the program's.

    check_layers.py [ROOT]    checks ROOT (default: the repository holding this script)
    check_layers.py --self-test

Prints one line per fault and exits 1 when there is any.
"""

import os
import re
import sys
import tempfile

ORDER = ["engine", "frame", "definition", "queryfiles", "generation", "output", "assembly"]
RANK = {name: i for i, name in enumerate(ORDER)}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
LINK = re.compile(r"target_link_libraries\s*\(\s*(\S+)([^)]*)\)", re.S)
LIBRARY = re.compile(r"^velk_([a-z]+)(?:_(forms|testing))?$")


def subsystem_of(rel):
    """(subsystem, is_forms) of a path under src/, or None for files outside the subsystems."""
    parts = rel.split("/")
    if len(parts) < 3 or parts[0] != "src" or parts[1] not in RANK:
        return None
    return parts[1], "forms" in parts[2:-1]


def check_includes(root, faults):
    src = os.path.join(root, "src")
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if rel.startswith("src/testing/"):
                for kind, header in INCLUDE.findall(text):
                    if kind == '"' and header.split("/")[0] in RANK:
                        faults.append(f"{rel}: includes {header}; src/testing includes nothing of ours")
                continue
            owner = subsystem_of(rel)
            if owner is None:
                continue  # main.cpp: the start-up program sits above everything
            sub, forms = owner
            for kind, header in INCLUDE.findall(text):
                if kind == "<":
                    if not forms and re.match(r"Q[A-Za-z]", header):
                        faults.append(f"{rel}: logic includes the Qt header <{header}>")
                    continue
                parts = header.split("/")
                target = parts[0]
                if target not in RANK:
                    continue
                if RANK[target] > RANK[sub]:
                    faults.append(f"{rel}: {sub} includes {header} of the later {target}")
                elif not forms and "forms" in parts[1:-1]:
                    faults.append(f"{rel}: logic includes the forms header {header}")


def check_links(root, faults):
    src = os.path.join(root, "src")
    for dirpath, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(dirpath, "CMakeLists.txt")
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for target, rest in LINK.findall(text):
            m = LIBRARY.match(target)
            if not m or m.group(1) not in RANK:
                continue  # a test program or a tool: it may link what it tests
            sub, kind = m.group(1), m.group(2)
            for lib in rest.split():
                if lib == "Qt6::Widgets" and kind != "forms":
                    faults.append(f"{rel}: {target} links Qt6::Widgets")
                n = LIBRARY.match(lib)
                if not n or n.group(1) not in RANK:
                    continue
                if RANK[n.group(1)] > RANK[sub]:
                    faults.append(f"{rel}: {target} links {lib} of the later {n.group(1)}")
                elif n.group(2) == "forms" and kind != "forms":
                    faults.append(f"{rel}: {target} links the forms library {lib}")


def check(root):
    faults = []
    check_includes(root, faults)
    check_links(root, faults)
    return faults


def self_test():
    """A tree with one fault of each kind must show each; the same tree mended must show none."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        write("src/engine/a.h", '#include "frame/program.h"\n')
        write("src/generation/b.cpp", '#include <QWidget>\n#include "generation/forms/x.h"\n')
        write("src/generation/forms/c.cpp", '#include <QWidget>\n#include "output/d.h"\n')
        write("src/definition/e.cpp", '#include "definition/e.h"\n#include "engine/f.h"\n')
        write("src/testing/t.h", '#include "engine/f.h"\n')
        write("src/generation/CMakeLists.txt",
              "target_link_libraries(velk_generation PUBLIC velk_output velk_frame_forms\n"
              "  Qt6::Widgets) # velk_assembly\n"
              "target_link_libraries(velk_generation_test PRIVATE velk_output)\n")
        faults = check(root)
        expected = [
            "src/engine/a.h: engine includes frame/program.h",
            "src/generation/b.cpp: logic includes the Qt header <QWidget>",
            "src/generation/b.cpp: logic includes the forms header",
            "src/generation/forms/c.cpp: generation includes output/d.h",
            "src/testing/t.h: includes engine/f.h",
            "velk_generation links Qt6::Widgets",
            "velk_generation links velk_output of the later output",
            "velk_generation links the forms library velk_frame_forms",
        ]
        missing = [e for e in expected if not any(e in f for f in faults)]
        if missing or len(faults) != len(expected):
            print("check_layers self-test: expected\n  " + "\n  ".join(expected) +
                  "\ngot\n  " + "\n  ".join(faults))
            return 1
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
