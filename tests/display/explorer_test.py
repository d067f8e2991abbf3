#!/usr/bin/env python3
"""The explorer's window under Xvfb: opens, layer keys, zoom, S, idle, close.

usage: explorer_test.py VISTREL MAKE_DEMO SEND_CLOSE
Starts its own Xvfb; prints one line a case and "N passed, M failed".
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_test  # noqa: E402
from windows_test import SCREEN_W, SCREEN_H, Run, cpu_seconds, screenshot, x  # noqa: E402

VISTREL, MAKE_DEMO, SEND_CLOSE = sys.argv[1:4]
# The explorer scene (tests/fixtures ExplorerScene): plane A's high cells
# cover frame pixels (32-47, 24-31) over plane B.
A_HIGH = (32, 24, 16, 8)


def frame_rgb(png):
    """A PNG's pixels as (width, height, rows of RGB bytes)."""
    size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True, check=True).stdout
    width, height = map(int, size.split())
    raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return width, height, [raw[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def zoomed(rows, zoom):
    out = []
    for row in rows:
        wide = b"".join(row[i:i + 3] * zoom for i in range(0, len(row), 3))
        out.extend([wide] * zoom)
    return out


def find_rows(shot, rows, width):
    """The (left, top) on the screen where these rows show, or None."""
    first = rows[0]
    for top in range(SCREEN_H - len(rows) + 1):
        line = shot[top * SCREEN_W * 3:(top + 1) * SCREEN_W * 3]
        at = line.find(first)
        while at >= 0 and at % 3:
            at = line.find(first, at + 1)
        if at >= 0 and shows(shot, at // 3, top, rows, width):
            return at // 3, top
    return None


def shows(shot, left, top, rows, width):
    return all(shot[((top + y) * SCREEN_W + left) * 3:((top + y) * SCREEN_W + left + width) * 3] == row
               for y, row in enumerate(rows))


def changed_pixels(before, after):
    return {(i // 3 % SCREEN_W, i // 3 // SCREEN_W) for i in range(0, len(before), 3)
            if before[i:i + 3] != after[i:i + 3]}


def explorer_environment(env):
    """In the sanitizer build, leak checking is left to the unit tests: the
    renderer's display libraries keep allocations whose stacks LeakSanitizer
    cannot walk (they end in the runtime itself), so no suppression can name
    them. Address and undefined-behaviour checks stay on."""
    env = dict(os.environ if env is None else env)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    return env


class Explorer(Run):
    """The explorer on a state, with its one window."""

    def __init__(self, state, env=None):
        super().__init__(os.path.dirname(state) or ".", ["--explore", state], explorer_environment(env))

    def window(self, timeout=15.0):
        end = time.time() + timeout
        while time.time() < end:
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                    "--name", "^Vistrel - "], capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            if self.process.poll() is not None:
                raise AssertionError(f"it ended with {self.process.returncode}: {self.process.stderr.read()!r}")
            time.sleep(0.1)
        raise AssertionError("no explorer window")


def press(window, key):
    windows_test.press(window, key)
    time.sleep(0.4)


def fixture(workdir):
    state = os.path.join(workdir, "scene.gs0")
    subprocess.run([MAKE_DEMO, state, "explorer"], check=True)
    screen = os.path.join(workdir, "expected.png")
    subprocess.run([VISTREL, "--screen", screen, state], check=True)
    return state, screen


def check_views(workdir):
    state, expected_png = fixture(workdir)
    width, height, rows = frame_rgb(expected_png)
    run = Explorer(state)
    try:
        window = run.window()
        x("xdotool", "mousemove", str(SCREEN_W - 1), str(SCREEN_H - 1))  # no hover over the picture
        time.sleep(0.5)
        shot = screenshot()
        place = find_rows(shot, rows, width)
        assert place, "the Screen pane does not show the frame --screen writes"
        left, top = place

        # 4 toggles plane A high: exactly its pixels change, to plane B's colour below them.
        press(window, "4")
        hidden = screenshot()
        ax, ay, aw, ah = A_HIGH
        block = {(left + ax + i, top + ay + j) for i in range(aw) for j in range(ah)}
        changed = changed_pixels(shot, hidden)
        assert changed == block, f"{len(changed)} pixels changed, {len(changed & block)} of them plane A's"
        below = hidden[((top + ay) * SCREEN_W + left + ax) * 3:][:3]
        assert below == rows[0][:3], f"under plane A shows {tuple(below)}"
        press(window, "4")
        assert screenshot() == shot, "toggling plane A high back does not restore the picture"

        # + doubles every cell, in place.
        press(window, "equal")
        assert shows(screenshot(), left, top, zoomed(rows, 2), width * 2), "zoom 2x is not the frame doubled"
        press(window, "minus")

        # S: the PNG --screen writes, under a free name; a second S never overwrites it.
        press(window, "s")
        press(window, "s")
        saved = os.path.join(workdir, "scene.screen.png")
        assert os.path.exists(saved), sorted(os.listdir(workdir))
        with open(saved, "rb") as a, open(expected_png, "rb") as b:
            assert a.read() == b.read(), "S wrote a PNG that differs from --screen's"
        assert os.path.exists(os.path.join(workdir, "scene.screen-2.png")), sorted(os.listdir(workdir))

        # E: the --export set into scene-export, then scene-export-2.
        press(window, "e")
        press(window, "e")
        exported = os.path.join(workdir, "scene-export")
        assert os.path.isdir(exported) and os.listdir(exported), sorted(os.listdir(workdir))
        assert os.path.isdir(exported + "-2"), sorted(os.listdir(workdir))
        with open(os.path.join(exported, "screen.png"), "rb") as a, open(expected_png, "rb") as b:
            assert a.read() == b.read(), "E wrote a screen.png that differs from --screen's"

        cpu_before = cpu_seconds(run.process.pid)
        time.sleep(1.0)
        busy = cpu_seconds(run.process.pid) - cpu_before
        assert busy < 0.3, f"idle, the explorer used {busy:.2f} s of processor time in 1 s"
        print(f"       idle processor use {busy:.3f} s in 1 s", flush=True)

        subprocess.run([SEND_CLOSE, window], check=True)
        status, _, err = run.finish()
        assert status == 0, f"closing the window ended with {status}: {err!r}"
    finally:
        run.stop()


def check_escape(workdir):
    state, _ = fixture(workdir)
    run = Explorer(state)
    try:
        press(run.window(), "Escape")
        status, _, err = run.finish()
        assert status == 0, f"Esc ended with {status}: {err!r}"
    finally:
        run.stop()


def check_no_display(workdir):
    state, _ = fixture(workdir)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    run = Explorer(state, env=env)
    try:
        status, _, err = run.finish()
        assert status == 1, f"status {status}"
        assert err.startswith("vistrel: no display: "), err
    finally:
        run.stop()


def main():
    cases = [
        ("the window: frame, layer key, zoom, S, idle, close", check_views),
        ("Esc ends the run with 0", check_escape),
        ("no display: status 1 and the reason", check_no_display),
    ]
    return windows_test.run_under_xvfb(cases, "vistrel-explorer-")

if __name__ == "__main__":
    sys.exit(main())
