"""End-to-end fixture: the real tolvan program under a private Xvfb, driven with xdotool.

    with Xvfb() as x, TolvanRun(x) as app:      # starts the program, waits for the window
        app.xdo("mousemove", "--window", app.window, "640", "360", "click", "4")
        app.wait_for_log(r"OnWheel delta=40")
        app.screenshot("wheel")                  # <build>/e2e-out/wheel.png
        print(app.pixel("wheel", 10, 10))        # (r, g, b) of the screenshot

Each run gets its own temporary install folder (a copy of the binary with the web view
module and raw/ next to it, or with resources="package" the art as one package file raw.pak made by the packing
tool TOLVAN_PACK_TOOL from the build's raw/, and no raw/ folder), state/config/data folders (TOLVAN_*_DIR) and runtime folder (XDG_RUNTIME_DIR, which
holds the single-instance lock), so runs never share files. The program's log is the
daily file in the state folder. TOLVAN_BINARY names the program and
TOLVAN_TESTINPUT_BINARY its test build, whose first mode logs every input it receives
(CTest sets both); a run with test_mode="input" (the default) starts the test build.
"""
import glob
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

CONVERT = "/usr/bin/convert"  # the ImageMagick from the distribution, by full path

# CTest names the build folder and the programs; a test or a measuring script run by hand
# from a checkout uses the repository's build/ folder that scripts/test.sh makes.
_BUILD = os.environ.setdefault(
    "TOLVAN_BUILD_DIR", os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "build"))
for _var, _name in (("TOLVAN_BINARY", "tolvan"), ("TOLVAN_TESTINPUT_BINARY", "tolvan-testinput")):
    if not os.environ.get(_var) and os.path.exists(os.path.join(_BUILD, _name)):
        os.environ[_var] = os.path.join(_BUILD, _name)
FALLBACK_FONT = "/usr/share/fonts/truetype/tlwg/Waree-Bold.ttf"


def binary_path(test_mode=None):
    """The shipping program, or its test build for test_mode "input"."""
    var = {None: "TOLVAN_BINARY", "input": "TOLVAN_TESTINPUT_BINARY"}[test_mode]
    path = os.environ.get(var)
    if not path:
        raise RuntimeError(var + " is not set")
    return path


def query_server_db(root, sql, *args):
    """The rows of `sql` in the local server's database `root`/server.db, read-only (the
    server goes on writing it)."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, "server.db"), uri=True)
    try:
        return db.execute(sql, args).fetchall()
    finally:
        db.close()


def output_dir():
    d = os.path.join(os.environ.get("TOLVAN_BUILD_DIR", "."), "e2e-out")
    os.makedirs(d, exist_ok=True)
    return d


class Xvfb:
    """A private X server on a free display (1280x720, 24 bits), no window manager."""

    def __init__(self, width=1280, height=720):
        self.size = (width, height)
        self.proc = None
        self.display = None

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class TolvanRun:
    """One run of the program on the given X server."""

    def __init__(self, xvfb, test_mode="input", extra_env=None, resources="files", web_module=True):
        self.xvfb = xvfb
        self.root = tempfile.mkdtemp(prefix="tolvan-e2e-")
        self.install = os.path.join(self.root, "inst")
        self.state = os.path.join(self.root, "state")
        os.makedirs(self.install)
        self.runtime = runtime = os.path.join(self.root, "run")
        os.makedirs(runtime, mode=0o700)
        self.binary = os.path.join(self.install, "tolvan")
        shutil.copy2(binary_path(test_mode), self.binary)
        # The web view module beside the program, as the build has it (web_module=False:
        # a program whose module is missing).
        module = os.path.join(os.path.dirname(os.path.abspath(binary_path(test_mode))), "tolvan_webview.so")
        if web_module and os.path.exists(module):
            os.symlink(module, os.path.join(self.install, "tolvan_webview.so"))
        if resources == "package":
            self._pack_resources()
        else:
            self._link_resources()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": xvfb.display,
            "TOLVAN_STATE_DIR": self.state,
            "TOLVAN_CONFIG_DIR": os.path.join(self.root, "config"),
            "TOLVAN_DATA_DIR": os.path.join(self.root, "data"),
            "XDG_RUNTIME_DIR": runtime,
            "SDL_AUDIODRIVER": "dummy",
        })
        self.env.pop("SDL_VIDEODRIVER", None)
        if extra_env:
            self.env.update(extra_env)
        self.proc = None
        self.window = None

    def _link_resources(self):
        """raw/, snd/, web_content/ of the build when present; else just a font."""
        build = os.environ.get("TOLVAN_BUILD_DIR", "")
        for name in ("raw", "snd", "web_content"):
            src = os.path.join(build, name)
            if build and os.path.isdir(src):
                os.symlink(src, os.path.join(self.install, name))
        raw = os.path.join(self.install, "raw")
        if not os.path.exists(raw):
            os.makedirs(raw)
            if os.path.exists(FALLBACK_FONT):
                os.symlink(FALLBACK_FONT, os.path.join(raw, "Font_Bold_sum.ttf"))

    def _pack_resources(self):
        """snd/ and web_content/ of the build linked, the art packed into raw.pak with the
        packing tool; no raw/ folder."""
        build = os.environ.get("TOLVAN_BUILD_DIR", "")
        tool = os.environ.get("TOLVAN_PACK_TOOL", "")
        art = os.path.join(build, "raw")
        if not tool or not os.path.isdir(art):
            raise RuntimeError("a packed run needs TOLVAN_PACK_TOOL and the build's raw/ (%r, %r)" % (tool, art))
        for name in ("snd", "web_content"):
            src = os.path.join(build, name)
            if os.path.isdir(src):
                os.symlink(src, os.path.join(self.install, name))
        self.package = os.path.join(self.install, "raw.pak")
        subprocess.run([tool, self.package, art], check=True, timeout=120, stdout=subprocess.DEVNULL)

    # --- running -----------------------------------------------------------------
    def start(self, ready=r"TestInputMode::OnInit_Process ready", timeout=20, args=()):
        """Starts the program with `args`; what it prints on its terminal is kept
        (terminal_text)."""
        self.terminal = os.path.join(self.root, "terminal.txt")
        with open(self.terminal, "wb") as out:
            self.proc = subprocess.Popen([self.binary] + list(args), env=self.env, cwd=self.root,
                                         stdout=out, stderr=subprocess.STDOUT)
        self.window = self.search_window(("--pid", str(self.proc.pid)), "of pid %d" % self.proc.pid, timeout)
        if ready:
            self.wait_for_log(ready, timeout)
        return self

    def terminal_text(self):
        """What the program printed on its standard output and error so far."""
        with open(self.terminal, encoding="utf-8", errors="replace") as f:
            return f.read()

    def run_again(self, timeout=15):
        """Starts a second instance with the same environment; returns its exit code."""
        return subprocess.run([self.binary], env=self.env, cwd=self.root, timeout=timeout,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def wait(self, timeout=20):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        if os.environ.get("TOLVAN_E2E_KEEP"):
            print("kept", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def processes(self):
        """Pids of live processes running this run's binary."""
        pids = []
        for exe in glob.glob("/proc/[0-9]*/exe"):
            try:
                if os.readlink(exe) == self.binary:
                    pids.append(int(exe.split("/")[2]))
            except OSError:
                pass
        return pids

    # --- input and output --------------------------------------------------------
    def xdo(self, *args, timeout=20):
        env = dict(self.env)
        return subprocess.run(["xdotool"] + list(args), env=env, check=True, timeout=timeout,
                              capture_output=True, text=True).stdout

    def find_window(self, name_pattern, timeout=20):
        """The id of the first window whose name matches, waiting for it to appear."""
        return self.search_window(("--name", name_pattern), "named %r" % name_pattern, timeout)

    def search_window(self, criteria, what, timeout):
        """The id of the first window that xdotool finds by `criteria`, waiting for it.
        xdotool's own --sync wait gives up with an error when a window of the tree goes
        away while it walks it (a toolkit's short-lived windows do: the web view's, a
        menu's), so the search is repeated instead."""
        end = time.time() + timeout
        while True:
            try:
                out = self.xdo("search", *criteria, timeout=10).split()
                if out:
                    return out[0]
            except subprocess.CalledProcessError:
                pass
            if self.proc is not None and self.proc.poll() is not None and "--pid" in criteria:
                raise AssertionError("the program ended (exit %s) before its window %s appeared:\n%s"
                                     % (self.proc.returncode, what, self.terminal_text()[-3000:]))
            if time.time() > end:
                raise AssertionError("no window %s within %ss" % (what, timeout))
            time.sleep(0.1)

    def key(self, *keys):
        self.xdo("windowfocus", "--sync", self.window)
        for k in keys:
            self.xdo("key", k)

    def geometry(self):
        out = self.xdo("getwindowgeometry", self.window)
        m = re.search(r"Geometry: (\d+)x(\d+)", out)
        return int(m.group(1)), int(m.group(2))

    def log_text(self):
        text = ""
        for path in sorted(glob.glob(os.path.join(self.state, "LOG_GAME_LOG_*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                text += f.read()
        return text

    def wait_for_log(self, pattern, timeout=10):
        """Waits until a log line matches `pattern`; returns the match."""
        rx = re.compile(pattern)
        end = time.time() + timeout
        while True:
            m = rx.search(self.log_text())
            if m:
                return m
            if time.time() > end:
                raise AssertionError("no log line matching %r within %ss; log:\n%s"
                                     % (pattern, timeout, self.log_text()[-3000:]))
            time.sleep(0.05)

    def screenshot(self, name):
        """The whole X screen as <build>/e2e-out/<name>.png; returns the path."""
        path = os.path.join(output_dir(), name + ".png")
        xwd = subprocess.run(["xwd", "-root", "-silent", "-display", self.xvfb.display],
                             check=True, capture_output=True, timeout=20).stdout
        # Written aside and renamed into place, so a reader never meets half a file.
        part = "%s.%d.part.png" % (path[:-4], os.getpid())
        subprocess.run([CONVERT, "xwd:-", part], input=xwd, check=True, timeout=20)
        os.replace(part, path)
        return path

    @staticmethod
    def pixel(path, x, y):
        # ImageMagick itself is seen to abort now and then on a loaded machine while it
        # reads a good file: a reader killed by a signal is asked again.
        for attempt in range(3):
            done = subprocess.run([CONVERT, path, "-format", "%%[fx:int(255*p{%d,%d}.r)] "
                                   "%%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y),
                                   "info:"], capture_output=True, text=True, timeout=20)
            if done.returncode >= 0 or attempt == 2:
                break
        done.check_returncode()
        return tuple(int(v) for v in done.stdout.split())
