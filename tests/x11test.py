"""Helpers for program-level tests under an X server of their own: an Xvfb
on a display number the server picks itself, the editor started on it with
its standard input kept open, window dumps read from xwd's own format, and
the processes the editor leaves behind."""

import os
import shutil
import struct
import subprocess
import time

from zamixtest import program

XVFB = shutil.which("Xvfb")
TOOLS = {name: shutil.which(name) for name in ("xwd", "xwininfo", "xdotool")}


def missing_tools():
    """What these tests need and this machine lacks ("" when nothing)."""
    lack = [n for n, p in TOOLS.items() if p is None]
    if XVFB is None:
        lack.insert(0, "Xvfb")
    if not os.path.exists(program("eventfeeder")):
        lack.append("the editor's X11 build (eventfeeder)")
    return ", ".join(lack)


class Xvfb:
    """An X server on a free display number, of the given depth (extra:
    more arguments for the server)."""

    def __init__(self, width=1280, height=1024, depth=24, extra=()):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            [XVFB, "-displayfd", str(write), "-screen", "0",
             "%dx%dx%d" % (width, height, depth), "-nolisten", "tcp", "-noreset"]
            + list(extra),
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.width, self.height, self.depth = width, height, depth

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def run(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(args), env=env, capture_output=True, text=True,
                              check=check, timeout=30)


def window_info(xvfb, wm_class="zamix"):
    """xwininfo's fields of the first top-level window of that class (the
    editor's: its name follows its caption), or None when there is none."""
    r = xvfb.run(TOOLS["xwininfo"], "-root", "-children", check=False)
    ids = [line.split()[0] for line in r.stdout.splitlines()
           if line.strip().startswith("0x") and '("%s" "%s")' % (wm_class, wm_class) in line]
    if not ids:
        return None
    r = xvfb.run(TOOLS["xwininfo"], "-id", ids[0], check=False)
    if r.returncode != 0:
        return None
    info = {}
    for line in r.stdout.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            info[key.strip()] = value.strip()
    first = r.stdout.strip().splitlines()[0]
    info["id"] = first.split()[3]
    info["name"] = first.split('"')[1] if '"' in first else ""
    return info


def wait_for(pred, timeout=15.0, step=0.1):
    end = time.time() + timeout
    while time.time() < end:
        value = pred()
        if value:
            return value
        time.sleep(step)
    return pred()


class Picture:
    """A window dump in xwd's format, read by hand: pixel(x, y) gives the
    colour as (red, green, blue), 0..255 each."""

    def __init__(self, data):
        (header_size, version, fmt, depth, width, height, _xoff, byte_order, _unit,
         _bit_order, _pad, bits_per_pixel, bytes_per_line, vclass, red_mask, green_mask,
         blue_mask, _bits_rgb, _cmap_entries, ncolors) = struct.unpack(">20I", data[:80])
        if version != 7 or fmt != 2:
            raise ValueError("not a ZPixmap xwd dump")
        self.width, self.height, self.depth = width, height, depth
        self.visual_class = vclass
        self.masks = (red_mask, green_mask, blue_mask)
        colors = {}
        pos = header_size
        for _ in range(ncolors):
            pixel, r, g, b, _flags, _pad = struct.unpack(">IHHHBB", data[pos:pos + 12])
            colors[pixel] = (r >> 8, g >> 8, b >> 8)
            pos += 12
        self.colors = colors
        self.bpp = bits_per_pixel
        self.stride = bytes_per_line
        self.order = "<" if byte_order == 0 else ">"
        self.pixels = data[pos:pos + bytes_per_line * height]

    def raw(self, x, y):
        at = y * self.stride + x * self.bpp // 8
        if self.bpp == 8:
            return self.pixels[at]
        if self.bpp == 16:
            return struct.unpack(self.order + "H", self.pixels[at:at + 2])[0]
        return struct.unpack(self.order + "I", self.pixels[at:at + 4])[0]

    def pixel(self, x, y):
        value = self.raw(x, y)
        if self.visual_class in (4, 5):  # TrueColor, DirectColor
            out = []
            for mask in self.masks:
                shift = (mask & -mask).bit_length() - 1
                bits = bin(mask).count("1")
                c = (value & mask) >> shift
                out.append(c * 255 // ((1 << bits) - 1))
            return tuple(out)
        return self.colors[value]


def window_pixel(w, x, y):
    """The pixel of an editor's X window (y down) that shows the surface
    point (x, y), from the window's "*winddump" listing."""
    s = w["Surface area"]
    px = ((x - s[0]) * w["Scale"] + w["Origin"][0]) >> 12
    py = ((y - s[1]) * w["Scale"] + w["Origin"][1]) >> 12
    return px, w["All area"][3] - py


def dump(xvfb, window_id="root"):
    """A Picture of a window (the whole screen by default)."""
    args = [TOOLS["xwd"], "-silent"] + (["-root"] if window_id == "root" else ["-id", window_id])
    env = dict(os.environ, DISPLAY=xvfb.display)
    data = subprocess.run(args, env=env, capture_output=True, check=True, timeout=30).stdout
    return Picture(data)


def children_of(pid):
    """Process ids whose parent is pid."""
    kids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat.rsplit(")", 1)[1].split()
        if int(fields[1]) == pid:
            kids.append(int(entry))
    return kids


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def alive(pid):
    """Running and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
