#!/usr/bin/env python3
"""Lists the writable static data of object files and static libraries.

The companion keeps its state in structures passed to the functions that use
it, so its objects hold no data that a run can change: nothing in .data,
.bss or their thread-local forms, only read-only tables (.rodata and
.data.rel.ro, which the loader fills once and the program never writes).
Each object that is there anyway must match a line of the allowed file,
which says why.

usage: writable_statics.py --allowed FILE OBJECT_OR_LIBRARY...
Exit 0 when every writable object is allowed, 1 when some are not (each
printed as FILE: SECTION SYMBOL), 2 on a usage error or a failed tool.
"""
import re
import shutil
import subprocess
import sys


def IsWritable(section):
    if section.startswith(".data.rel.ro"):
        return False
    return any(section == s or section.startswith(s + ".")
               for s in (".data", ".bss", ".tdata", ".tbss"))


def ReadAllowed(path):
    patterns = []
    with open(path, encoding="utf-8") as allowed:
        for line in allowed:
            text = line.split("#", 1)[0].strip()
            if text:
                patterns.append(re.compile(text))
    return patterns


def Demangle(names):
    if not names or shutil.which("c++filt") is None:
        return names
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                         text=True, check=True).stdout
    return out.split("\n")[:len(names)]


def WritableObjects(path):
    out = subprocess.run(["objdump", "-t", path], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"{path}: objdump failed: {out.stderr.strip()}")
    found = []  # (member, section, mangled name)
    member = path
    for line in out.stdout.splitlines():
        head = re.match(r"^(\S+):\s+file format", line)
        if head:
            member = head.group(1)
            continue
        # value, flags (7 columns), section, size, name
        fields = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(.+)$", line)
        if fields and "O" in fields.group(1) and IsWritable(fields.group(2)):
            found.append((member, fields.group(2), fields.group(3)))
    names = Demangle([name for _, _, name in found])
    return [(m, s, n) for (m, s, _), n in zip(found, names)]


def main(argv):
    if len(argv) < 3 or argv[0] != "--allowed":
        print(__doc__.split("\n\n")[2], file=sys.stderr)
        return 2
    allowed = ReadAllowed(argv[1])
    refused = 0
    for path in argv[2:]:
        for member, section, name in WritableObjects(path):
            if not any(p.search(name) for p in allowed):
                print(f"{member}: {section} {name}")
                refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
