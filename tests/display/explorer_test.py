#!/usr/bin/env python3
"""The explorer's window under Xvfb: opens, layer keys, zoom, S, idle, close;
the hover readout without a click, the zoom that fits the window, the sprite
outline, the Tiles view, Ctrl+O through the file dialog and a dropped file,
most of them under a window manager (openbox) too.

usage: explorer_test.py VISTREL MAKE_DEMO SEND_CLOSE SEND_DROP [TEST_ROM [RASTER_ROM]]
With TEST_ROM (a test ROM that sets the chip up from its reset vector), key N
steps its replay and the title counts the frames. With RASTER_ROM (one whose
H-interrupt at line 99 turns the backdrop from blue to red), the Events,
Lines and Profile tabs show what happened inside a replayed frame, and Screen
shows the frame as its lines drew it.
Starts its own Xvfb; prints one line a case and "N passed, M failed". Each case
waits for what it needs, up to a deadline; a wait over 10 s prints a "slow:" line.
"""
import contextlib
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_test  # noqa: E402
from windows_test import (SCREEN_W, SCREEN_H, Run, geometry, idle_processor_use, screenshot, until,  # noqa: E402
                          viewable_windows, window_manager, x)

VISTREL, MAKE_DEMO, SEND_CLOSE, SEND_DROP = sys.argv[1:5]
TEST_ROM = sys.argv[5] if len(sys.argv) > 5 else None
RASTER_ROM = sys.argv[6] if len(sys.argv) > 6 else None
# The explorer scene (tests/fixtures ExplorerScene): plane A's high cells
# cover frame pixels (32-47, 24-31) over plane B; the one sprite, 2 x 2 cells
# of tile 3 on, covers (100-115, 60-75). Patterns: tile 1 all pixel 1, tile 2
# all 5, tiles 3-6 all 7, the rest of the first 32 all 0.
A_HIGH = (32, 24, 16, 8)
SPRITE = (100, 60, 16, 16)
FIRST_PATTERN_PIXELS = [0, 1, 5, 7, 7, 7, 7] + [0] * 25
MAX_ZOOM = 8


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
    """The explorer on a state, with its one window; with trace, its readout
    lines (VISTREL_TRACE_READOUT) are read from stderr as it runs."""

    def __init__(self, state, env=None, trace=False, args=()):
        env = explorer_environment(env)
        folder = os.path.dirname(state) or "."
        if trace:
            env["VISTREL_TRACE_READOUT"] = "1"
        super().__init__(folder, [*args, "--explore", state], env,
                         stderr_path=os.path.join(folder, "explorer.err") if trace else None)

    def readout(self):
        lines = [line for line in self.stderr_so_far().splitlines() if line.startswith("readout: ")]
        return lines[-1][len("readout: "):] if lines else None

    def wait_readout(self, expected, timeout=windows_test.DEADLINE):
        def probe():
            assert self.readout() == expected, f"the readout is {self.readout()!r}"
            return True
        until(probe, f"the readout {expected!r}", timeout, interval=0.05)

    def wait_title(self, window, title, timeout=windows_test.DEADLINE):
        def probe():
            shown = x("xdotool", "getwindowname", window).strip()
            assert shown == title, f"the title is {shown!r}"
            return True
        until(probe, f"the title {title!r}", timeout)

    def window(self):
        """The explorer's window once it is viewable and drawn: more than one
        colour inside it (the renderer may replace the first window it maps)."""
        def probe():
            self.running()
            for window in viewable_windows("^Vistrel - ", self.process.pid):
                left, top, width, height = geometry(window)
                shot = screenshot()
                inside = {shot[((top + y) * SCREEN_W + left + i) * 3:][:3]
                          for y in range(0, height, 16) for i in range(0, width, 16)
                          if left + i < SCREEN_W and top + y < SCREEN_H}
                if len(inside) > 1:
                    return window
            return None
        try:
            return until(probe, "the explorer window drawn")
        except AssertionError as error:
            raise AssertionError(f"{error}; {self.describe()}") from None


def press(window, key):
    windows_test.press(window, key)
    time.sleep(0.4)


def show_zoom(rows, width, what="the frame shown whole at one zoom"):
    """(zoom, (left, top)) of the frame once it shows whole at one zoom."""
    return until(lambda: shown_zoom(screenshot(), rows, width), what)


def click(at):
    # The pointer first, so that the window has a frame with it there before
    # the button goes down.
    x("xdotool", "mousemove", str(at[0]), str(at[1]))
    time.sleep(0.2)
    x("xdotool", "click", "1")
    time.sleep(0.4)


def fixture(workdir, name="scene.gs0", scene=("explorer",)):
    state = os.path.join(workdir, name)
    subprocess.run([MAKE_DEMO, state, *scene], check=True)
    screen = os.path.join(workdir, name + ".expected.png")
    subprocess.run([VISTREL, "--screen", screen, state], check=True)
    return state, screen


def pointer_away(settle=0.4):
    """The pointer to the screen's corner, off the window; the window redraws."""
    x("xdotool", "mousemove", "0", "0")
    time.sleep(settle)


def second_state(workdir, name):
    """The explorer scene 32 cells wide: its frame fits a 1280 x 800 window at 3x."""
    path, png = fixture(workdir, name, ("explorer-h32",))
    width, _, rows = frame_rgb(png)

    def assert_shown(what):
        pointer_away()

        def at_three():
            zoom = shown_zoom(screenshot(), rows, width)[0]
            assert zoom == 3, f"{what}: zoom {zoom}"
            return True
        until(at_three, "the 32-cell frame at 3x")
    return path, assert_shown


def shown_zoom(shot, rows, width):
    """(zoom, (left, top)) of the one zoom at which the frame shows whole."""
    found = [(zoom, place) for zoom in range(1, MAX_ZOOM + 1)
             if width * zoom <= SCREEN_W and len(rows) * zoom <= SCREEN_H
             for place in [find_rows(shot, zoomed(rows, zoom), width * zoom)] if place]
    assert len(found) == 1, f"the frame shows at zooms {[zoom for zoom, _ in found]}"
    return found[0]


def pixel(shot, at):
    start = (at[1] * SCREEN_W + at[0]) * 3
    return tuple(shot[start:start + 3])


def tab_centres(shot, window):
    """The screen points of the tabs, left to right: the tabs are the runs of
    non-background pixels on a row just above the tab bar's full-width line."""
    left, top, width, height = geometry(window)
    background = pixel(shot, (left + width - 40, top + 4))
    inner = range(left + 8, left + width - 8)
    for y in range(top + 1, top + height // 2):
        colours = {pixel(shot, (i, y)) for i in inner}
        if len(colours) == 1 and background not in colours:
            row = y - 9
            break
    else:
        raise AssertionError("no tab bar")
    centres, start = [], None
    for i in list(inner) + [inner.stop]:
        filled = i < inner.stop and pixel(shot, (i, row)) != background
        if filled and start is None:
            start = i
        elif not filled and start is not None:
            centres.append(((start + i) // 2, row))
            start = None
    return centres


TABS = ["Screen", "Planes", "Layers", "Sprites", "Tiles", "Palette", "Registers", "Events", "Lines", "Profile"]


def open_tab(window, name):
    def all_tabs():
        tabs = tab_centres(screenshot(), window)
        assert len(tabs) == len(TABS), f"{len(tabs)} tabs"
        return tabs
    click(until(all_tabs, "the tab bar drawn")[TABS.index(name)])


def cram_colours(workdir, state):
    """The 64 colours as RGB bytes, from the palette image --export writes
    (16 x 16 swatches, a palette line a row)."""
    folder = os.path.join(workdir, "palette-export")
    subprocess.run([VISTREL, "--export", folder, state], check=True, capture_output=True)
    _, _, rows = frame_rgb(os.path.join(folder, "palette.png"))
    return [rows[(i // 16) * 16 + 8][((i % 16) * 16 + 8) * 3:][:3] for i in range(64)]


def check_views(workdir):
    state, expected_png = fixture(workdir)
    width, height, rows = frame_rgb(expected_png)
    with explorer_window(state) as (run, window):
        x("xdotool", "mousemove", str(SCREEN_W - 1), str(SCREEN_H - 1))  # no hover over the picture
        zoom, (left, top) = show_zoom(rows, width)
        assert zoom == 2, f"a 1280 x 800 window opens at zoom {zoom}"
        shot = screenshot()

        # 4 toggles plane A high: exactly its pixels change, to plane B's colour below them.
        press(window, "4")
        ax, ay, aw, ah = (zoom * v for v in A_HIGH)
        block = {(left + ax + i, top + ay + j) for i in range(aw) for j in range(ah)}

        def plane_a_hidden():
            hidden = screenshot()
            changed = changed_pixels(shot, hidden)
            assert changed == block, f"{len(changed)} pixels changed, {len(changed & block)} of them plane A's"
            return hidden
        hidden = until(plane_a_hidden, "plane A high hidden")
        below = hidden[((top + ay) * SCREEN_W + left + ax) * 3:][:3]
        assert below == rows[0][:3], f"under plane A shows {tuple(below)}"
        press(window, "4")
        until(lambda: screenshot() == shot, "the picture restored by toggling plane A high back")

        # - and + step the zoom in place.
        press(window, "minus")
        until(lambda: shows(screenshot(), left, top, rows, width), "zoom 1x showing the frame, in place")
        press(window, "equal")
        until(lambda: shows(screenshot(), left, top, zoomed(rows, 2), width * 2), "zoom 2x showing the frame doubled")

        # S: the PNG --screen writes, under a free name; a second S never overwrites it.
        with open(expected_png, "rb") as b:
            expected = b.read()
        press(window, "s")
        saved = os.path.join(workdir, "scene.screen.png")
        until(lambda: same_file(saved, expected), "S writing the PNG --screen writes")
        press(window, "s")
        until(lambda: os.path.exists(os.path.join(workdir, "scene.screen-2.png")), "a second S writing a new name")
        assert same_file(saved, expected), "a second S changed the first PNG"

        # E: the --export set into scene-export, then scene-export-2.
        press(window, "e")
        exported = os.path.join(workdir, "scene-export")
        until(lambda: same_file(os.path.join(exported, "screen.png"), expected),
              "E writing a screen.png like --screen's")
        press(window, "e")
        until(lambda: os.path.isdir(exported + "-2"), "a second E writing scene-export-2")

        busy = idle_processor_use(run.process.pid)
        assert busy < 0.3, f"idle, the explorer used {busy:.2f} s of processor time in 1 s"
        print(f"       idle processor use {busy:.3f} s in 1 s", flush=True)


def same_file(path, expected):
    """Whether the file is there with these bytes (a file still being written is not)."""
    if not os.path.exists(path):
        return False
    with open(path, "rb") as file:
        return file.read() == expected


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


def managed(case):
    """The case under openbox, started for it on the test's display."""
    def run(workdir):
        with window_manager(workdir):
            case(workdir)
    return run


@contextlib.contextmanager
def explorer_window(state, env=None, trace=False, args=()):
    """(run, window) of the explorer on the state; closed through its window
    (status 0) when the case's checks pass, killed when they fail."""
    run = Explorer(state, env, trace, args)
    try:
        window = run.window()
        yield run, window
        subprocess.run([SEND_CLOSE, window], check=True)
        status, _, err = run.finish()
        assert status == 0, f"closing the window ended with {status}: {err!r}"
    finally:
        run.stop()


def check_hover(workdir):
    # The readout follows the pointer from its first move into the window,
    # with no click and no focus given by hand.
    state, expected_png = fixture(workdir)
    width, _, rows = frame_rgb(expected_png)
    x("xdotool", "mousemove", "0", "0")
    with explorer_window(state, trace=True) as (run, window):
        zoom, (left, top) = show_zoom(rows, width)
        sx, sy, _, _ = SPRITE
        ax, ay, _, _ = A_HIGH
        for (fx, fy), source in [((sx + 4, sy + 4), "sprite"), ((ax + 15, ay + 7), "plane A"), ((0, 0), "plane B"),
                                 ((319, 223), "plane B")]:
            x("xdotool", "mousemove", str(left + fx * zoom + zoom // 2), str(top + fy * zoom + zoom // 2))
            run.wait_readout(f"screen ({fx}, {fy}): {source}")
        x("xdotool", "mousemove", str(left + width * zoom + 2), str(top + 5))  # beside the picture
        run.wait_readout("none")
        x("xdotool", "mousemove", str(left + sx * zoom), str(top + sy * zoom))
        run.wait_readout(f"screen ({sx}, {sy}): sprite")
        x("xdotool", "mousemove", "0", "0")  # out of the window
        run.wait_readout("none")


def check_fit(workdir):
    # The zoom is the largest that fits the picture pane, and follows the
    # window's size until + or - picks one.
    state, expected_png = fixture(workdir)
    width, _, rows = frame_rgb(expected_png)
    with explorer_window(state) as (run, window):
        pointer_away(0.5)
        corner = [row[:150 * 3] for row in rows[:100]]  # with plane A's cells; seen whole up to 3x in 900 x 700

        def zoom_at(size, zoom, why=""):
            if size:
                x("xdotool", "windowsize", "--sync", window, str(size[0]), str(size[1]))

                def resized():
                    assert geometry(window)[2:] == size, f"the window is {geometry(window)[2:]}"
                    return True
                until(resized, f"the window {size}")

            def shown():
                got = shown_zoom(screenshot(), corner, 150)[0]
                assert got == zoom, f"a {size} window shows zoom {got}" + why
                return True
            until(shown, f"zoom {zoom} in a {size or 'new'} window")

        # Pane: the window less the 420-pixel readout and the padding, less
        # the status, tab and zoom lines in height.
        zoom_at(None, 2)
        for size, zoom in [((1500, 1150), 3), ((900, 700), 1), ((1280, 420), 1), ((1280, 800), 2)]:
            zoom_at(size, zoom)
        press(window, "minus")
        zoom_at((1500, 1150), 1, ": a chosen zoom did not stay when the window grew")
        press(window, "equal")
        press(window, "equal")
        zoom_at((900, 700), 3, ": a chosen zoom did not stay when the window shrank")


MAGENTA = re.compile(rb"(?=[\xc9-\xff][\x00-\x4f][\xc9-\xff])")  # the outline's colour, antialiased edges too


def magenta_pixels(shot):
    return [(i // 3 % SCREEN_W, i // 3 // SCREEN_W) for i in (m.start() for m in MAGENTA.finditer(shot)) if i % 3 == 0]


def settled(probe, timeout=windows_test.DEADLINE):
    """probe() until it gives something, or its last answer after timeout:
    a loaded machine may take longer than a fixed pause to redraw."""
    end = time.time() + timeout
    while True:
        result = probe()
        if result or time.time() >= end:
            return result
        time.sleep(0.2)


def table_header(table, column, top, bottom):
    """The rows (start, end) of the Sprites table's header in a column, or None."""
    colours = [pixel(table, (column, j)) for j in range(top, bottom)]
    header = next((j for j in range(len(colours) - 8)
                   if colours[j] != colours[0] and len(set(colours[j:j + 8])) == 1), None)
    if header is None:
        return None
    return header, next(j for j in range(header, len(colours)) if colours[j] != colours[header])


def check_sprite_outline(workdir):
    # Selecting the sprite's row in Sprites outlines it on Screen, and only it.
    state, expected_png = fixture(workdir)
    width, _, rows = frame_rgb(expected_png)
    with explorer_window(state) as (run, window):
        pointer_away(0.5)
        zoom, (left, top) = show_zoom(rows, width)
        shot = screenshot()
        assert not magenta_pixels(shot), "an outline shows before any sprite is selected"

        wl, wt, ww, wh = geometry(window)
        column = wl + ww - 30  # in the last column, right of its text
        below_tabs = until(lambda: tab_centres(screenshot(), window), "the tab bar drawn")[0][1] + 12
        open_tab(window, "Sprites")

        on_screen_tab = table_header(shot, column, below_tabs, wt + wh)

        def table_shown():
            # The Sprites view drawn: a header found that the Screen view does not show.
            found = table_header(screenshot(), column, below_tabs, wt + wh)
            return found if found != on_screen_tab else None
        found = settled(table_shown)
        assert found, "no sprite table under the Sprites tab"
        row = (wl + ww // 2, below_tabs + found[1] + 8)  # the first row: the sprite
        unselected = screenshot()
        click(row)
        settled(lambda: screenshot() != unselected)
        open_tab(window, "Screen")
        pointer_away()

        def outlined():
            shot = screenshot()
            return shot if magenta_pixels(shot) else None
        shot = settled(outlined) or screenshot()
        sx, sy, sw, sh = (left + SPRITE[0] * zoom, top + SPRITE[1] * zoom, SPRITE[2] * zoom, SPRITE[3] * zoom)
        marked = magenta_pixels(shot)
        assert marked, "no outline after selecting the sprite"
        off = [p for p in marked if not (sx - 4 <= p[0] <= sx + sw + 3 and sy - 4 <= p[1] <= sy + sh + 3)
               or (sx <= p[0] < sx + sw and sy <= p[1] < sy + sh)]
        assert not off, f"outline pixels away from the sprite's edges, e.g. {off[:3]} (sprite at {sx}, {sy})"
        xs, ys = {p[0] for p in marked}, {p[1] for p in marked}
        assert min(xs) < sx and max(xs) >= sx + sw and min(ys) < sy and max(ys) >= sy + sh, \
            f"the outline spans x {min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}; the sprite {sx}-{sx + sw}, {sy}-{sy + sh}"
        colour = tuple(rows[SPRITE[1]][SPRITE[0] * 3:][:3])
        corners = [(sx, sy), (sx + sw - 1, sy), (sx, sy + sh - 1), (sx + sw - 1, sy + sh - 1)]
        assert all(pixel(shot, c) == colour for c in corners), "the outline covers the sprite's own edge pixels"


def check_tiles(workdir):
    # Tiles shows the patterns, 32 a row, at 2x in palette line 0.
    state, expected_png = fixture(workdir)
    width, _, rows = frame_rgb(expected_png)
    cram = cram_colours(workdir, state)
    strip = b"".join(cram[value] * 16 for value in FIRST_PATTERN_PIXELS)
    with explorer_window(state) as (run, window):
        pointer_away(0.5)
        show_zoom(rows, width)
        assert find_rows(screenshot(), [strip] * 16, 512) is None, "the patterns show before Tiles is chosen"
        open_tab(window, "Tiles")
        pointer_away()
        until(lambda: find_rows(screenshot(), [strip] * 16 + [cram[0] * 512] * 16, 512),
              "Tiles showing patterns 0-63 at 2x")


def check_open_dialog(workdir):
    # Ctrl+O asks the file dialog (a stand-in zenity on PATH); a cancelled
    # dialog keeps the state, a chosen file replaces it.
    state, _ = fixture(workdir)
    second, assert_second_shown = second_state(workdir, "second.gs0")
    bin_dir = os.path.join(workdir, "bin")
    os.mkdir(bin_dir)
    answer, asked = os.path.join(workdir, "answer"), os.path.join(workdir, "asked")
    with open(os.path.join(bin_dir, "zenity"), "w") as script:
        script.write(f'#!/bin/sh\necho "$@" >> "{asked}"\n[ -s "{answer}" ] || exit 1\ncat "{answer}"\n')
    os.chmod(os.path.join(bin_dir, "zenity"), 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    with explorer_window(state, env=env) as (run, window):
        press(window, "ctrl+o")
        until(lambda: os.path.exists(asked) and "--file-selection" in open(asked).read(), "Ctrl+O asking the dialog")
        assert run.alive_after(0.3), "a cancelled dialog ended the run"
        run.wait_title(window, "Vistrel - " + state, timeout=0.5)
        with open(answer, "w") as chosen:
            chosen.write(second + "\n")
        press(window, "ctrl+o")
        run.wait_title(window, "Vistrel - " + second)
        assert_second_shown("the 32-cell frame is not shown at its fit, 3x")


def check_drop(workdir):
    # A file dropped on the window (XDND, as a file manager drops) opens; a
    # drop that cannot be read keeps the state shown.
    state, _ = fixture(workdir)
    second, assert_second_shown = second_state(workdir, "second state.gs0")
    with explorer_window(state) as (run, window):
        subprocess.run([SEND_DROP, window, second], check=True, timeout=30)
        run.wait_title(window, "Vistrel - " + second)
        assert_second_shown("the 32-cell frame is not shown at its fit, 3x")
        subprocess.run([SEND_DROP, window, os.path.join(workdir, "gone.gs0")], check=True, timeout=30)
        time.sleep(0.5)
        assert run.alive_after(0.1), "a drop that cannot be read ended the run"
        run.wait_title(window, "Vistrel - " + second, timeout=0.5)
        assert_second_shown("a failed drop changed the picture")


def state_at_reset(path, rom):
    """A Genecyst-layout state of a blank chip with the 68000 at the ROM's
    reset vector: registers little-endian at 0x80 (A7 at 0xBC), PC at 0xC8,
    SR at 0xD0, SSP at 0xD6; the 68000 RAM (0x2478) and the VRAM (0x12478)
    zero."""
    with open(rom, "rb") as f:
        head = f.read(8)
    ssp, pc = int.from_bytes(head[0:4], "big"), int.from_bytes(head[4:8], "big")
    state = bytearray(0x12478 + 0x10000)
    state[0:5] = b"GST\x40\xE0"
    state[0xBC:0xC0] = ssp.to_bytes(4, "little")
    state[0xC8:0xCC] = pc.to_bytes(4, "little")
    state[0xD0:0xD2] = (0x2700).to_bytes(2, "little")
    state[0xD6:0xDA] = ssp.to_bytes(4, "little")
    with open(path, "wb") as f:
        f.write(state)


def check_replay_steps(workdir):
    # With --rom, N runs the console one frame: the title counts the frames
    # and the frame shown follows the chip (blank at the moment, set up after).
    state = os.path.join(workdir, "reset.gs0")
    state_at_reset(state, TEST_ROM)
    with explorer_window(state, args=("--rom", TEST_ROM)) as (run, window):
        run.wait_title(window, "Vistrel - " + state + " - frame 0")
        pointer_away()
        before = screenshot()
        press(window, "n")
        run.wait_title(window, "Vistrel - " + state + " - frame 1")
        press(window, "n")
        run.wait_title(window, "Vistrel - " + state + " - frame 2")
        pointer_away()
        until(lambda: screenshot() != before, "the views following the replayed frames")


def traced(run, prefix):
    """The last "PREFIX: ..." line the explorer noted, or None."""
    lines = [line for line in run.stderr_so_far().splitlines() if line.startswith(prefix + ": ")]
    return lines[-1][len(prefix) + 2:] if lines else None


def wait_traced(run, prefix, start):
    def probe():
        line = traced(run, prefix)
        assert line is not None and line.startswith(start), f"the {prefix} is {line!r}"
        return line
    return until(probe, f"the {prefix} {start!r}", interval=0.05)


def check_inside_frames(workdir):
    # After two frames of a ROM whose H-interrupt at line 99 writes the
    # backdrop: Events marks it where it was raised (its details under the
    # pointer, a click selecting it), Lines shows the colour turn at line 99,
    # Profile the busy figure.
    state = os.path.join(workdir, "raster.gs0")
    state_at_reset(state, RASTER_ROM)
    with explorer_window(state, trace=True, args=("--rom", RASTER_ROM)) as (run, window):
        run.wait_title(window, "Vistrel - " + state + " - frame 0")
        for frame in (1, 2):
            press(window, "n")
            run.wait_title(window, "Vistrel - " + state + f" - frame {frame}")
        left, top, _, _ = geometry(window)
        open_tab(window, "Events")
        grid = wait_traced(run, "layout", "events-grid").split()
        gx, gy = int(grid[1]), int(grid[2])
        # Line 99, clock 0: 2 pixels a line, 4 clocks a pixel.
        x("xdotool", "mousemove", str(left + gx + 1), str(top + gy + 99 * 2 + 1))
        wait_traced(run, "readout", "event line 99 clock 0 hint pc $")
        click((left + gx + 1, top + gy + 99 * 2 + 1))
        wait_traced(run, "selected", "event line 99 clock 0 hint pc $")

        open_tab(window, "Lines")
        table = wait_traced(run, "layout", "lines-table").split()
        tx, ty = int(table[1]), int(table[2])
        for line, backdrop in ((98, "$E00"), (99, "$00E")):
            click((left + tx + 4, top + ty + line * 2 + 1))
            wait_traced(run, "readout", f"line {line} selected: backdrop CRAM 0 = {backdrop}")

        open_tab(window, "Profile")
        wait_traced(run, "readout", "frame 2: busy ")


def replayed_frame(workdir, state, rom, frames):
    """The frame --screen writes for a replay's frame number `frames`, as
    (width, height, rows): what Screen shows after as many presses of N."""
    png = os.path.join(workdir, os.path.basename(state) + ".png")
    subprocess.run([VISTREL, "--rom", rom, "--frames", str(frames), "--screen", png, state], check=True)
    return frame_rgb(png[:-len(".png")] + f"-{frames:03d}.png")


def step_frames(run, window, state, frames):
    for frame in range(1, frames + 1):
        press(window, "n")
        run.wait_title(window, "Vistrel - " + state + f" - frame {frame}")


def check_screen_line_by_line(workdir):
    # Screen shows the replayed frame as its lines drew it: blue above line
    # 99 and red from it, as --screen writes it (the chip after the frame
    # holds only red). The readout gives each line's own colour; pointing at
    # a line chooses its row in Lines, and a row clicked there is marked on
    # Screen.
    state = os.path.join(workdir, "raster.gs0")
    state_at_reset(state, RASTER_ROM)
    width, _, rows = replayed_frame(workdir, state, RASTER_ROM, 3)
    assert rows[98] != rows[99], "the raster ROM's frame shows one colour"
    with explorer_window(state, trace=True, args=("--rom", RASTER_ROM)) as (run, window):
        pointer_away()  # off the picture: no line chosen, none marked
        step_frames(run, window, state, 3)
        # Two flat colours show at zoom 1 inside zoom 2 as well: the window's fit, 2x, is looked for.
        zoom = 2
        left, top = until(lambda: find_rows(screenshot(), zoomed(rows, zoom), width * zoom),
                          "the replayed frame line by line on Screen")
        for line, colour in ((150, "$00E"), (98, "$E00"), (99, "$00E"), (60, "$E00")):
            x("xdotool", "mousemove", str(left + 10 * zoom + zoom // 2), str(top + line * zoom + zoom // 2))
            run.wait_readout(f"screen (10, {line}): backdrop")
            wait_traced(run, "colour", f"CRAM 0 = {colour} ")

        open_tab(window, "Lines")
        wait_traced(run, "readout", "line 60 selected: backdrop CRAM 0 = $E00")
        table = wait_traced(run, "layout", "lines-table").split()
        wl, wt, _, _ = geometry(window)
        click((wl + int(table[1]) + 4, wt + int(table[2]) + 120 * 2 + 1))
        wait_traced(run, "readout", "line 120 selected: backdrop CRAM 0 = $00E")

        open_tab(window, "Screen")
        pointer_away()
        white = (255, 255, 255)

        def marked():
            shot = screenshot()
            assert pixel(shot, (left + 2, top + 120 * zoom + zoom // 2)) == white, "line 120 is not marked"
            assert pixel(shot, (left + 2, top + 60 * zoom + zoom // 2)) != white, "line 60 is still marked"
            return True
        until(marked, "the line chosen in Lines marked on Screen")


def check_planes_line_scroll(workdir):
    # The H-scroll ROM scrolls plane A 4 pixels from line 51 (its H-interrupt
    # at line 50), and back at the V-interrupt: the screen's outline on the
    # 64-cell plane starts at x 508 as the chip stands after the frame, at 0
    # with line 10 chosen in Lines, at 508 again with line 100.
    rom = os.path.join(os.path.dirname(TEST_ROM), "hscroll.bin")
    state = os.path.join(workdir, "hscroll.gs0")
    state_at_reset(state, rom)
    with explorer_window(state, trace=True, args=("--rom", rom)) as (run, window):
        pointer_away()  # off Screen's picture: no line chosen
        step_frames(run, window, state, 3)
        open_tab(window, "Planes")
        wait_traced(run, "layout", "planes-box plane A after the frame at 508 0")
        open_tab(window, "Lines")
        table = wait_traced(run, "layout", "lines-table").split()
        wl, wt, _, _ = geometry(window)
        for line, at in ((10, 0), (100, 508)):
            open_tab(window, "Lines")
            click((wl + int(table[1]) + 4, wt + int(table[2]) + line * 2 + 1))
            wait_traced(run, "readout", f"line {line} selected")
            open_tab(window, "Planes")
            wait_traced(run, "layout", f"planes-box plane A line {line} at {at} {line}")


def origin_readout(run):
    lines = [line for line in run.stderr_so_far().splitlines() if line.startswith("origin: ")]
    return lines[-1][len("origin: "):] if lines else None


def wait_origin(run, pattern):
    def probe():
        line = origin_readout(run)
        assert line and re.match(pattern, line), f"the origin readout is {line!r}"
        return line
    return until(probe, f"the origin readout matching {pattern!r}", interval=0.05)


def check_origin_hover(workdir):
    # With --rom, the pattern under the pointer on Tiles tells where it came
    # from; R saves the bytes of its ROM range beside the state. The packed
    # test ROM: tile 1 unpacked from a PackBits stream, tile 4 DMA'd from
    # 0x1200-0x121F as stored.
    rom = os.path.join(os.path.dirname(TEST_ROM), "packed.bin")
    state = os.path.join(workdir, "packed.gs0")
    state_at_reset(state, rom)
    with explorer_window(state, trace=True, args=("--rom", rom)) as (run, window):
        for frame in (1, 2):
            press(window, "n")
            run.wait_title(window, f"Vistrel - {state} - frame {frame}")
        open_tab(window, "Tiles")
        left, top, _, _ = geometry(window)
        # Any tile first; the sheet is 32 tiles a row at 2x: 16 pixels a tile.
        px, py = left + 200, top + 200
        x("xdotool", "mousemove", str(px), str(py))
        tile = int(wait_origin(run, r"tile \d+: ").split(":")[0].split()[1])

        def hover(wanted):
            x("xdotool", "mousemove", str(px + (wanted % 32 - tile % 32) * 16),
              str(py + (wanted // 32 - tile // 32) * 16))
        hover(1)
        wait_origin(run, r"tile 1: ram-dma, ROM 0x001001-.*, packer rle$")
        hover(4)
        wait_origin(run, r"tile 4: rom-dma, ROM 0x001200-0x00121F, pc 0x[0-9A-F]{6}, frame 1, line \d+, packer none$")
        press(window, "r")
        saved = os.path.join(workdir, "packed.rom-0x001200-0x00121F.bin")
        until(lambda: os.path.exists(saved), "R saving the range's ROM bytes")
        with open(rom, "rb") as f:
            expected = f.read()[0x1200:0x1220]
        until(lambda: open(saved, "rb").read() == expected, "the saved bytes equal to the ROM's")


def main():
    cases = [
        ("the window: frame, layer key, zoom, S, idle, close", check_views),
        ("Esc ends the run with 0", check_escape),
        ("no display: status 1 and the reason", check_no_display),
        ("the hover readout from the first move, no click", check_hover),
        ("under openbox: the hover readout from the first move, no click", managed(check_hover)),
        ("under openbox: the zoom fits the window and follows it until chosen", managed(check_fit)),
        ("under openbox: a selected sprite is outlined on Screen", managed(check_sprite_outline)),
        ("under openbox: Tiles shows the patterns", managed(check_tiles)),
        ("under openbox: Ctrl+O through the file dialog", managed(check_open_dialog)),
        ("under openbox: a dropped file opens", managed(check_drop)),
    ]
    if TEST_ROM:
        cases.append(("with --rom: N steps a frame, the title counts it", check_replay_steps))
        cases.append(("with --rom: a hovered tile's origin, R saves its ROM bytes", check_origin_hover))
        cases.append(("with --rom: the Planes outline follows the chosen line's scroll", check_planes_line_scroll))
    if RASTER_ROM:
        cases.append(("under openbox, with --rom: Events, Lines and Profile of the frame",
                      managed(check_inside_frames)))
        cases.append(("with --rom: Screen shows the frame line by line, a line pointed at is chosen in Lines",
                      check_screen_line_by_line))
    return windows_test.run_under_xvfb(cases, "vistrel-explorer-")

if __name__ == "__main__":
    sys.exit(main())
