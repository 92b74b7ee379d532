#!/usr/bin/python3
"""check-docs.py SOURCE BUILD
The documents' examples run as written:
- every ctest and scripts/test command of the README lists at least one test
  of this build (ctest -N, scripts/test --list-tests), and scripts/test --list
  prints packages;
- every test the README names (`layers.no_widgets.*`) is a test of this build;
- every command of README.md and docs/*.md is a file of the repository, a
  program of the build, or a program of an installed Debian package (as
  scripts/setup and scripts/test install them)."""
import fnmatch
import glob
import os
import re
import shlex
import subprocess
import sys

source, build = sys.argv[1], sys.argv[2]
faults = []

TEST_FOLDERS = ("appserver", "bench", "data", "docservice", "e2e", "failures", "host", "hostapp", "layers",
                "mail", "module", "packaging", "reminders", "service", "ui")


def code(text):
    """Inline code spans and the lines of fenced blocks, comments dropped."""
    spans = []
    fenced = False
    for line in text.splitlines():
        if line.strip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            spans.append(line.split(" #")[0].strip())
        else:
            spans += re.findall(r"`([^`]+)`", line)
    return [s for s in spans if s]


def words(span):
    try:
        parts = shlex.split(span)
    except ValueError:
        return []
    while parts and re.match(r"^[A-Z_][A-Z0-9_]*=", parts[0]):
        parts.pop(0)
    return parts


def debian_program(name):
    """Whether a Debian package installed the program (not /usr/local, not a
    download of one's own)."""
    for folder in ("/usr/bin", "/bin", "/usr/sbin", "/sbin"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        for candidate in (path, os.path.realpath(path)):
            if subprocess.run(["dpkg", "-S", candidate], capture_output=True).returncode == 0:
                return True
    return False


def run(command):
    done = subprocess.run(command, cwd=source, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
listed = run(["ctest", "--test-dir", build, "-N"])[1]
tests = re.findall(r"Test +#\d+: (\S+)", listed)

for span in code(readme):
    parts = words(span)
    if not parts:
        continue
    if parts[0] == "ctest":
        args = parts[1:]
        if "--test-dir" in args:
            i = args.index("--test-dir")
            del args[i:i + 2]
        status, out = run(["ctest", "--test-dir", build, "-N"] + args)
        if status != 0 or "Total Tests: 0" in out:
            faults.append(f"README: `{span}` lists no test: {out.strip()[-300:]}")
    elif parts[0] == "scripts/test":
        args = parts[1:]
        if args == ["--list"]:
            status, out = run(["scripts/test", "--list"])
            if status != 0 or not out.strip():
                faults.append(f"README: `{span}` prints no package")
            continue
        status, out = run(["env", f"ZELVANO_BUILD={build}", "scripts/test", "--list-tests"] + args)
        if status != 0:
            faults.append(f"README: `{span}` lists no test: {out.strip()[-300:]}")

for span in code(readme):
    if re.fullmatch(r"(%s)\.[\w.*-]+" % "|".join(TEST_FOLDERS), span) and not span.endswith((".sh", ".cpp", ".h", ".md")):
        if not fnmatch.filter(tests, span) and not any(t.startswith(span + ".") for t in tests):
            faults.append(f"README: no test {span}")

programs = set(os.listdir(os.path.join(build, "bin")))
for document in [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md"))):
    name = os.path.relpath(document, source)
    for span in code(open(document, encoding="utf-8").read()):
        parts = words(span)
        # A command: a path, or a word followed by an option.
        if len(parts) < 2 or not re.fullmatch(r"[a-z][\w.+-]*(/[\w.+-]+)*", parts[0]):
            continue
        if "/" not in parts[0] and not parts[1].startswith("-"):
            continue
        program = parts[0]
        if os.path.exists(os.path.join(source, program)) or program in programs or debian_program(program):
            continue
        faults.append(f"{name}: `{span}` runs {program}, which is neither in the repository nor in Debian")

if faults:
    print("\n".join(faults))
    sys.exit(1)
print("the documents' examples run as written")
