#!/usr/bin/env python3
"""The installed tree and the Debian package: files, validators, completion, lintian.

usage: install_test.py BUILD_DIR CMAKE CPACK MAKE_DEMO VERSION SOURCE_DIR
BUILD_DIR is a Release build, as packagers make it: configured from SOURCE_DIR
when it is not yet, and brought up to date. Installs it
into a temporary prefix, checks what landed there, then builds the .deb with
cpack in a temporary folder and checks it with dpkg-deb and lintian.
Prints one line a case and "N passed, M failed".
"""
import functools
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from script_cases import run_cases  # noqa: E402

BUILD, CMAKE, CPACK, MAKE_DEMO, VERSION, SOURCE = sys.argv[1:7]
BUILD = os.path.abspath(BUILD)
MIME_TYPE = "application/x-genesis-savestate"
MIME_NS = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}

# Paths below the prefix; the package holds the same ones below usr/.
INSTALLED = [
    "bin/vistrel",
    "share/man/man1/vistrel.1.gz",
    "share/applications/vistrel.desktop",
    "share/mime/packages/vistrel.xml",
    "share/icons/hicolor/scalable/apps/vistrel.svg",
    "share/bash-completion/completions/vistrel",
    "share/doc/vistrel/copyright",
    "share/doc/vistrel/changelog.gz",
]


def run(*args, cwd=None, env=None, check=True, timeout=240):
    done = subprocess.run(list(args), capture_output=True, text=True, cwd=cwd, env=env, timeout=timeout)
    if check and done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done


def check_files(prefix, _):
    missing = [path for path in INSTALLED if not os.path.isfile(os.path.join(prefix, path))]
    assert not missing, f"not installed: {missing}"
    assert os.access(os.path.join(prefix, "bin/vistrel"), os.X_OK), "bin/vistrel is not executable"
    for path in INSTALLED:
        if path.endswith(".gz"):
            with open(os.path.join(prefix, path), "rb") as file:
                header = file.read(10)
            # Debian wants gzip -9n: no stored name (flag 0x08) and no time stamp.
            assert header[3] & 0x08 == 0 and header[4:8] == b"\0\0\0\0", f"{path} carries a name or time stamp"
    output = run(os.path.join(prefix, "bin/vistrel"), "--version").stdout
    assert output.strip() == f"vistrel {VERSION}", f"--version printed {output!r}"


def man_text(prefix):
    with gzip.open(os.path.join(prefix, "share/man/man1/vistrel.1.gz"), "rt") as file:
        return file.read()


def check_man(prefix, _):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    page = os.path.join(prefix, "share/man/man1/vistrel.1.gz")
    done = run("man", "--warnings", "-E", "UTF-8", "-l", page, env=env)
    assert not done.stderr.strip(), f"man warns:\n{done.stderr}"
    headings = re.findall(r"^\.SH\s+\"?([^\"\n]+)", man_text(prefix), re.M)
    for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "FILES"]:
        assert section in headings, f"no {section} section among {headings}"
    assert f"Vistrel {VERSION}" in man_text(prefix), "the page does not carry the version"
    whatis = run("lexgrog", page, check=False)
    assert whatis.returncode == 0 and ': "vistrel - ' in whatis.stdout, f"no whatis entry: {whatis.stdout}"


def check_desktop(prefix, _):
    path = os.path.join(prefix, "share/applications/vistrel.desktop")
    done = run("desktop-file-validate", path, check=False)
    complaints = [line for line in (done.stdout + done.stderr).splitlines() if re.search(r"\b(error|warning):", line)]
    assert done.returncode == 0 and not complaints, f"desktop-file-validate:\n{done.stdout}{done.stderr}"
    entry = dict(line.split("=", 1) for line in open(path).read().splitlines() if "=" in line)
    assert entry["Exec"] == "vistrel --explore %f", f"Exec={entry['Exec']}"
    assert MIME_TYPE in entry["MimeType"].split(";"), f"MimeType={entry['MimeType']}"
    assert entry["Terminal"] == "false"
    icon = os.path.join(prefix, "share/icons/hicolor/scalable/apps", entry["Icon"] + ".svg")
    assert os.path.isfile(icon), f"no icon for Icon={entry['Icon']}"
    ElementTree.parse(icon)


def check_mime(prefix, workdir):
    path = os.path.join(prefix, "share/mime/packages/vistrel.xml")
    kind = ElementTree.parse(path).getroot().find(f"m:mime-type[@type='{MIME_TYPE}']", MIME_NS)
    assert kind is not None, f"no {MIME_TYPE} in {path}"
    globs = {glob.get("pattern") for glob in kind.findall("m:glob", MIME_NS)}
    missing = {f"*.gs{n}" for n in range(10)} - globs
    assert not missing, f"globs missing: {sorted(missing)}"
    # The magic has to match what a Genecyst-layout state really starts with.
    state = os.path.join(workdir, "demo.gs0")
    run(MAKE_DEMO, state)
    with open(state, "rb") as file:
        head = file.read(64)
    matches = kind.findall("m:magic/m:match", MIME_NS)
    assert matches, "no magic"
    for match in matches:
        offset, value = int(match.get("offset")), match.get("value").encode()
        assert match.get("type") == "string" and head[offset:offset + len(value)] == value, \
            f"magic {match.attrib} does not match the state's first bytes {head[:8]!r}"
    # update-mime-database checks the file against the shared-mime-info rules.
    database = os.path.join(workdir, "mime")
    shutil.copytree(os.path.join(prefix, "share/mime"), database)
    done = run("update-mime-database", "-V", database)
    assert "warning" not in (done.stdout + done.stderr).lower(), done.stdout + done.stderr
    with open(os.path.join(database, "types")) as file:
        assert MIME_TYPE in file.read().split(), "the compiled database lacks the type"


def complete(script, workdir, *words):
    """What the completion offers for the words typed so far (the last one being completed)."""
    program = (
        f"source {script!r}; COMP_WORDS=(vistrel {' '.join(repr(word) for word in words)}); "
        f"COMP_CWORD={len(words)}; _vistrel; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
    done = run("bash", "--norc", "--noprofile", "-c", program, cwd=workdir)
    return sorted(line for line in done.stdout.splitlines() if line)


def check_completion(prefix, workdir):
    script = os.path.join(prefix, "share/bash-completion/completions/vistrel")
    run("bash", "-n", script)
    os.mkdir(os.path.join(workdir, "rip"))
    for name in ["sonic.gs0", "shot.png"]:
        open(os.path.join(workdir, name), "w").close()
    cases = [
        (["--sc"], ["--screen"]),
        (["--vsram-order", ""], ["auto", "high", "low"]),
        (["--vsram-order", "l"], ["low"]),
        (["--only", "p"], ["palette", "planes"]),
        (["--only", "screen,ti"], ["screen,tiles"]),
        (["--export", ""], ["rip"]),
        (["--screen", ""], ["rip", "shot.png"]),
        (["--info", "so"], ["sonic.gs0"]),
        (["--key", ""], []),
        (["--colours", ""], ["blastem", "gpgx", "linear", "measured"]),
    ]
    wrong = [(words, got, want) for words, want in cases if (got := complete(script, workdir, *words)) != want]
    assert not wrong, "\n".join(f"  {words}: offered {got}, wanted {want}" for words, got, want in wrong)
    # Every option offered is one the man page documents.
    offered = complete(script, workdir, "--")
    documented = set(re.findall(r"\\-\\-([a-z][a-z\\-]*)", man_text(prefix)))
    undocumented = [option for option in offered if option[2:].replace("-", "\\-") not in documented]
    assert "--explore" in offered and not undocumented, f"offered but not in the man page: {undocumented}"


def check_package(_, workdir):
    run(CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", workdir, cwd=workdir)
    debs = [name for name in os.listdir(workdir) if name.endswith(".deb")]
    assert len(debs) == 1, f"cpack made {debs}"
    deb = os.path.join(workdir, debs[0])
    listed = {line.split()[-1].lstrip(".") for line in run("dpkg-deb", "-c", deb).stdout.splitlines()}
    missing = [path for path in INSTALLED if "/usr/" + path not in listed]
    assert not missing, f"the package lacks {missing}"
    fields = {name: run("dpkg-deb", "-f", deb, name).stdout.strip() for name in ["Package", "Version", "Depends", "Section", "Maintainer"]}
    assert fields["Package"] == "vistrel" and fields["Version"] == VERSION, fields
    if shutil.which("dpkg-shlibdeps"):
        assert "libsdl2" in fields["Depends"], f"Depends: {fields['Depends']}"
    done = run("lintian", deb, check=False)
    report = done.stdout + done.stderr
    errors = [line for line in report.splitlines() if line.startswith("E:")]
    print(report.strip().replace("running with root privileges is not recommended!", "").strip() or "lintian: clean")
    assert done.returncode == 0 and not errors, f"lintian errors (exit {done.returncode}):\n{report}"


def build_type(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.split("=", 1)[1].strip()
    return ""


def release_build():
    """Configures BUILD as a Release build if it is not one yet, then builds it whole, as packagers do
    before cpack (whose install step would otherwise build it)."""
    if not os.path.isfile(os.path.join(BUILD, "CMakeCache.txt")):
        # As the release preset configures it.
        run(CMAKE, "-S", SOURCE, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DVISTREL_WERROR=ON", "-DVISTREL_TESTS=OFF",
            "-DVISTREL_BENCH=OFF", timeout=600)
    kind = build_type(BUILD)
    assert kind == "Release", f"{BUILD} is a {kind or 'typeless'} build; the package is made from a Release build"
    run(CMAKE, "--build", BUILD, "-j2", timeout=1800)


def main():
    release_build()
    root = tempfile.mkdtemp(prefix="vistrel-install-")
    prefix = os.path.join(root, "prefix")
    cases = [
        ("every file is installed and the binary runs", check_files),
        ("the man page renders without warnings and has its sections", check_man),
        ("the desktop entry validates and opens the MIME type in the explorer", check_desktop),
        ("the MIME type's globs and magic match a save state", check_mime),
        ("bash completion offers options, values and paths", check_completion),
        ("cpack builds a .deb that dpkg-deb and lintian accept", check_package),
    ]
    try:
        run(CMAKE, "--install", BUILD, "--prefix", prefix)
        return run_cases([(name, functools.partial(case, prefix)) for name, case in cases], "case-", root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
