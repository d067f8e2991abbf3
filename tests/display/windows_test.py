#!/usr/bin/env python3
"""Real windows under Xvfb: places, sizes, pictures, repaint, keys, close.

usage: windows_test.py VISTREL MAKE_DEMO SEND_CLOSE
Starts its own Xvfb; prints one line a case and "N passed, M failed". Each case
waits for what it needs, up to a deadline; a wait over 10 s prints a "slow:" line.
"""
import contextlib
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from script_cases import run_cases  # noqa: E402

VISTREL, MAKE_DEMO, SEND_CLOSE = sys.argv[1:4]
SCREEN_W, SCREEN_H = 1600, 1200
PLANE_TITLE, SCREEN_TITLE = "Vistrel - Plane Area", "Vistrel - Screen"
# How long a case waits for what it needs (a window mapped, a picture drawn, a
# run ended): a sanitizer build on a loaded 2-core machine is slow, and a wait
# ends as soon as the thing is there. A wait longer than SLOW prints a line.
DEADLINE, SLOW = 90.0, 10.0
# Leaks inside the system's display libraries, kept out of the verdict.
SUPPRESSIONS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp"))


def program_environment(env=None):
    """The environment for a run of the program: env (or the test's own) with
    LeakSanitizer reading the suppressions of third-party leaks, unless its
    options name a suppressions file already."""
    env = dict(os.environ if env is None else env)
    options = env.get("LSAN_OPTIONS", "")
    if "suppressions=" not in options:
        env["LSAN_OPTIONS"] = ":".join(filter(None, [options, "suppressions=" + SUPPRESSIONS, "print_suppressions=0"]))
    return env


class Ended(Exception):
    """The program ended while a case waited for it: no use waiting on."""


def until(probe, what, timeout=DEADLINE, interval=0.1):
    """probe() again and again until it gives a true value, which is returned.
    An AssertionError or a failed command in probe means "not yet" (a window
    may go away between two commands); at the deadline the last one is raised."""
    start = time.time()
    while True:
        try:
            result = probe()
            error = None
        except (AssertionError, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
            result, error = None, failure
        waited = time.time() - start
        if result:
            if waited > SLOW:
                print(f"       slow: {waited:.1f} s until {what}", flush=True)
            return result
        if waited > timeout:
            raise AssertionError(f"not {what} after {timeout:.0f} s" + (f": {error}" if error else ""))
        time.sleep(interval)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def x(*args, check=True):
    return subprocess.run(list(args), capture_output=True, text=True, check=check, timeout=DEADLINE).stdout


def viewable_windows(pattern, pid=None):
    """The ids of the mapped, viewable windows whose title matches the pattern
    (of process pid, when given), now; one that went away meanwhile is left out."""
    command = ["xdotool", "search", "--all", "--onlyvisible"] + (["--pid", str(pid)] if pid else [])
    found = subprocess.run(command + ["--name", pattern], capture_output=True, text=True, timeout=DEADLINE)
    viewable = []
    for window in found.stdout.split():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=DEADLINE)
        if info.returncode == 0 and "IsViewable" in info.stdout:
            viewable.append(window)
    return viewable


def find_window(title, timeout=DEADLINE, pid=None):
    """The id of a mapped window with this title (of process pid, when given)."""
    return until(lambda: next(iter(viewable_windows("^" + title + "$", pid)), None),
                 f"a window titled {title!r}", timeout)


def geometry(window):
    """(left, top, width, height) of the window on the screen."""
    info = x("xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])


def screenshot():
    """The whole screen as rows of (r, g, b) bytes."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=60).stdout
    assert len(raw) == SCREEN_W * SCREEN_H * 3
    return raw


def read_bmp(path):
    data = open(path, "rb").read()
    width, height = struct.unpack_from("<ii", data, 18)
    rows = []
    for y in range(height):
        start = 54 + (height - 1 - y) * width * 3
        row = data[start:start + width * 3]
        rows.append(bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i])))
    return width, height, rows


def complete_bmp(path, width, height):
    """The picture of a 24-bit BMP of this size once the file is whole, else None."""
    if not os.path.exists(path) or os.path.getsize(path) < 54 + width * height * 3:
        return None
    return read_bmp(path)


def region_equals(shot, left, top, rows, width, what):
    for y, row in enumerate(rows):
        start = ((top + y) * SCREEN_W + left) * 3
        got = shot[start:start + width * 3]
        if got != row[:width * 3]:
            for i in range(0, width * 3, 3):
                if got[i:i + 3] != row[i:i + 3]:
                    raise AssertionError(f"{what}: pixel ({i // 3}, {y}) is {tuple(got[i:i+3])}, "
                                         f"expected {tuple(row[i:i+3])}")
    return True


def wait_region(left, top, rows, width, what):
    """Screenshots until the region shows these rows; the last difference at the deadline."""
    until(lambda: region_equals(screenshot(), left, top, rows, width, what), f"the {what} drawn")


class Run:
    """The program in a scratch folder, with its two windows. With
    stderr_path its stderr goes to that file, to be read while it runs."""

    def __init__(self, workdir, args, env=None, stderr_path=None):
        self.stderr_path = stderr_path
        err = open(stderr_path, "wb") if stderr_path else subprocess.PIPE
        try:
            self.process = subprocess.Popen([VISTREL] + args, cwd=workdir, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=err, env=program_environment(env))
        finally:
            if stderr_path:
                err.close()

    def stderr_so_far(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode(errors="replace")

    def running(self):
        """Raises Ended, with what the program said, once it has ended."""
        if self.process.poll() is not None:
            raise Ended(self.describe())

    def window(self, title, place=None):
        """The id of the program's viewable window with this title, once it has
        this geometry (left, top, width, height) when one is given."""
        def probe():
            self.running()
            for window in viewable_windows("^" + title + "$", self.process.pid):
                if place is None or geometry(window) == place:
                    return window
            return None
        try:
            return until(probe, f"a window titled {title!r}" + (f" at {place}" if place else ""))
        except AssertionError as error:
            raise AssertionError(f"{error}; {self.describe()}") from None

    def windows(self, width=None, height=None):
        """(plane, screen): the two windows, at their places when the plane's size is given."""
        plane = self.window(PLANE_TITLE, (0, 0, width, height) if width else None)
        return plane, self.window(SCREEN_TITLE, (64, 64, 320, 224) if width else None)

    def describe(self):
        """What the program is doing, for a failure's message."""
        if self.process.poll() is not None:
            out, err = self.process.communicate()
            err = self.stderr_so_far() if self.stderr_path else err.decode(errors="replace")
            return f"it ended with {self.process.returncode}: {out.decode(errors='replace')!r} {err!r}"
        stacks = subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"],
                                capture_output=True, text=True).stdout if shutil.which("gdb") else ""
        return "it is still running:\n" + stacks

    def alive_after(self, seconds):
        time.sleep(seconds)
        return self.process.poll() is None

    def finish(self, timeout=DEADLINE):
        out, err = self.process.communicate(timeout=timeout)
        err = self.stderr_so_far() if self.stderr_path else err.decode()
        return self.process.returncode, out.decode(), err

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def press(window, key):
    x("xdotool", "windowfocus", "--sync", window)
    x("xdotool", "key", key)


def idle_processor_use(pid, tries=3):
    """The least processor time the process used in one second, over up to
    tries seconds: a waiting program shows it in one of them even while a
    loaded machine is still finishing its last redraw."""
    least = None
    for _ in range(tries):
        before = cpu_seconds(pid)
        time.sleep(1.0)
        used = cpu_seconds(pid) - before
        least = used if least is None else min(least, used)
        if least < 0.3:
            break
    return least


def scene(workdir, width, height):
    path = os.path.join(workdir, f"scene{width}x{height}.gs0")
    subprocess.run([MAKE_DEMO, path, str(width), str(height)], check=True)
    return path


def shown_pictures(run, workdir, width, height):
    """(plane, screen, rows of the plane's picture) once both windows are at
    their places and the screen window shows the top left of the picture."""
    plane, screen = run.windows(width, height)
    bmp_w, bmp_h, rows = until(lambda: complete_bmp(os.path.join(workdir, "Buffer.vtr"), width, height),
                               "the picture written")
    assert (bmp_w, bmp_h) == (width, height)
    expected = [row[:320 * 3] + bytes(3 * max(0, 320 - width)) for row in rows[:224]]
    wait_region(64, 64, expected, 320, "screen window")
    return plane, screen, rows


def check_pictures(workdir, width, height):
    run = Run(workdir, [scene(workdir, width, height)])
    try:
        plane, screen, rows = shown_pictures(run, workdir, width, height)
        x("xdotool", "windowmove", "--sync", screen, str(SCREEN_W - 330), str(SCREEN_H - 240))
        wait_region(0, 0, rows, width, "plane window after the screen window moved off")
        press(plane, "a")
        assert run.alive_after(0.4), "a key in the plane window ended the run"
        press(screen, "shift")
        assert run.alive_after(0.4), "Shift alone in the screen window ended the run"
        busy = idle_processor_use(run.process.pid)
        assert busy < 0.3, f"the key wait used {busy:.2f} s of processor time in 1 s"
        press(screen, "a")
        status, out, err = run.finish()
        assert status == 0, f"status {status}: {err!r}"
        assert err == "", err
    finally:
        run.stop()


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def check_close(workdir, which):
    run = Run(workdir, [scene(workdir, 256, 256)])
    try:
        windows = dict(zip((PLANE_TITLE, SCREEN_TITLE), shown_pictures(run, workdir, 256, 256)))
        subprocess.run([SEND_CLOSE, windows[which]], check=True)
        status, _, err = run.finish()
        assert status == 0, f"status {status}: {err!r}"
    finally:
        run.stop()


def check_no_picture(workdir):
    # A buffer that is no picture at display time: nothing is drawn.
    run = Run(workdir, ["--output", "/dev/null", scene(workdir, 512, 512)])
    try:
        plane, screen = run.windows(512, 512)
        black = [bytes(512 * 3)] * 512
        x("xdotool", "windowmove", "--sync", screen, str(SCREEN_W - 330), str(SCREEN_H - 240))
        run.window(SCREEN_TITLE, (SCREEN_W - 330, SCREEN_H - 240, 320, 224))

        def both_black():
            shot = screenshot()
            region_equals(shot, 0, 0, black, 512, "plane window")
            return region_equals(shot, SCREEN_W - 330, SCREEN_H - 240, [bytes(320 * 3)] * 224, 320, "screen window")
        until(both_black, "both windows black")
        assert run.alive_after(0.3), "the run did not wait"
        press(screen, "Return")
        status, _, err = run.finish()
        assert status == 0, f"status {status}: {err!r}"
    finally:
        run.stop()


def check_dialog_run(workdir):
    # No arguments: the graphical dialog is driven like a user would.
    state = scene(workdir, 512, 256)
    env = dict(os.environ, NO_AT_BRIDGE="1")
    run = Run(workdir, [], env=env)
    title = "Please select a savestate"
    try:
        find_window(title)

        def closed_within(seconds):
            end = time.time() + seconds
            while viewable_windows("^" + title + "$"):
                if time.time() > end:
                    return False
                time.sleep(0.1)
            return True

        def answered():
            # The name typed (the dialog opens in the run's folder) and Return
            # until the dialog goes: a dialog still starting may drop keys, and
            # a first Return may only take the name's completion.
            dialog = next(iter(viewable_windows("^" + title + "$")), None)
            if dialog is None:
                return True
            x("xdotool", "windowfocus", "--sync", dialog)
            x("xdotool", "key", "ctrl+a")
            x("xdotool", "type", "--delay", "20", os.path.basename(state))
            for _ in range(3):
                x("xdotool", "key", "--window", dialog, "Return", check=False)
                if closed_within(2.0):
                    return True
            return False
        until(answered, "the dialog answered", interval=0.5)
        plane, screen = run.windows(512, 256)
        press(screen, "space")
        status, out, err = run.finish()
        assert status == 0, f"status {status}: {err!r}"
        assert " #Status: Loading search dialog\n #Status: Loading file data\n" in out, out
    finally:
        run.stop()


def wm_check_window():
    """The live window the running window manager names on the root window, or None."""
    prop = x("xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK", check=False)
    if "window id #" not in prop:
        return None
    window = prop.split("#")[-1].strip()
    alive = subprocess.run(["xwininfo", "-id", window], capture_output=True).returncode == 0
    return window if alive else None


@contextlib.contextmanager
def window_manager(workdir):
    """openbox on the display for the length of a case, reading its settings
    from nowhere but its defaults (config and cache in the case's folder)."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(workdir, ".config"),
               XDG_CACHE_HOME=os.path.join(workdir, ".cache"))
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    try:
        end = time.time() + 15
        while wm_check_window() is None:
            if manager.poll() is not None or time.time() > end:
                raise AssertionError(f"openbox did not start (status {manager.poll()})")
            time.sleep(0.1)
        yield
    finally:
        manager.terminate()
        manager.wait()


def run_under_xvfb(cases, prefix):
    """Runs the cases with a fresh Xvfb as the display, then stops it."""
    server, display = start_xvfb()
    os.environ["DISPLAY"] = display
    try:
        return run_cases(cases, prefix)
    finally:
        server.terminate()
        server.wait()


def main():
    cases = [
        ("256 x 256 plane: places, pictures, repaint, keys", lambda d: check_pictures(d, 256, 256)),
        ("512 x 256 plane: places, pictures, repaint, keys", lambda d: check_pictures(d, 512, 256)),
        ("1024 x 1024 plane: places, pictures, repaint, keys", lambda d: check_pictures(d, 1024, 1024)),
        ("closing the plane window ends the run with 0", lambda d: check_close(d, PLANE_TITLE)),
        ("closing the screen window ends the run with 0", lambda d: check_close(d, SCREEN_TITLE)),
        ("a buffer that is no picture leaves both windows black", check_no_picture),
    ]
    if shutil.which("zenity"):
        cases.append(("the run without arguments, through the zenity dialog", check_dialog_run))
    return run_under_xvfb(cases, "vistrel-windows-")

if __name__ == "__main__":
    sys.exit(main())
