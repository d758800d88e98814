"""The sandbox a gauge runs in: a gauge that reads a file outside the run,
writes one and connects to a port on 127.0.0.1 is stopped and named by
check and preview; with --no-sandbox, or where Landlock is missing (pretended
with PANELHOST_PRETEND_NO_LANDLOCK), the same gauge gets through, and the run
says once why it is unconfined. And the rule set panelhost-sandbox derives
from command lines, read back with --print-rules.

    sandbox_test.py FIXTURE.gau WELL_BEHAVED.gau SANDBOX -- PANELHOST...

PANELHOST... starts panelhost (under Wine, its prefix and panelhost.exe);
SANDBOX is the built panelhost-sandbox.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

FIXTURE = WELL_BEHAVED = SANDBOX = None
PANELHOST = []
PANELHOST_LAUNCHER = []  # PANELHOST without panelhost.exe
UNCONFINED = "panelhost: the gauge runs unconfined, with all of this user's rights: "


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Listener:
    """A TCP port on 127.0.0.1 that takes one connection, for a bounded time."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.server.settimeout(120)
        self.port = self.server.getsockname()[1]
        self.received = None
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        try:
            connection, _ = self.server.accept()
            connection.settimeout(10)
            self.received = connection.recv(64)
            connection.close()
        except OSError:
            pass

    def close(self):
        self.server.close()
        self.thread.join(5)


class Run:
    def __init__(self, arguments, cwd, extra_environment=None, launcher=None):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        environment.pop("PANELHOST_SANDBOX", None)
        environment.update(extra_environment or {})
        # Files, not pipes: Wine's session processes may hold pipes open.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            self.code = subprocess.run((PANELHOST if launcher is None else launcher) + arguments, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err, timeout=300).returncode
            out.seek(0)
            err.seek(0)
            self.out = out.read().decode("utf-8", "replace")
            self.err = err.read().decode("utf-8", "replace")

    def __str__(self):
        return "exit %d\n--- stdout\n%s--- stderr\n%s" % (self.code, self.out, self.err)


class ReachingOutside(unittest.TestCase):
    """One gauge, three attempts outside the run, under each way of running it."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="sandbox-run-")
        # Outside the run: a folder of its own that no argument names.
        self.outside = tempfile.mkdtemp(prefix="sandbox-outside-")
        self.secret = os.path.join(self.outside, "secret.txt")
        with open(self.secret, "w") as file:
            file.write("the secret")
        self.written = os.path.join(self.outside, "written.txt")
        self.listener = Listener()
        self.reach = {"REACH_READ": windows_path(self.secret), "REACH_WRITE": windows_path(self.written),
                      "REACH_PORT": str(self.listener.port)}

    def tearDown(self):
        self.listener.close()
        shutil.rmtree(self.scratch, ignore_errors=True)
        shutil.rmtree(self.outside, ignore_errors=True)

    def check(self, *options, environment=None):
        extra = dict(self.reach, **(environment or {}))
        return Run(["check", "--verbose", "--only", "runtime.sandbox", *options, FIXTURE], self.scratch, extra)

    def assertGotThrough(self, run):
        self.assertTrue(os.path.exists(self.written), run)
        with open(self.written) as file:
            self.assertEqual(file.read(), "the secret", run)
        self.listener.thread.join(30)
        self.assertEqual(self.listener.received, b"reached", run)

    def test_check_names_each_attempt_and_the_gauge_gets_nothing(self):
        run = self.check()
        self.assertEqual(run.code, 1, run)
        self.assertRegex(run.out, r"FAIL +runtime\.sandbox", run)
        routine = r"onInitialise of gauge \S+ tried to "
        for attempt in (r"read " + re.escape(windows_path(self.secret)) + r", outside the run's files",
                        r"write " + re.escape(windows_path(self.written)) + r", outside the run's files",
                        r"connect to 127\.0\.0\.1 port %d, and the run may open no connection" % self.listener.port):
            self.assertRegex(run.out, routine + attempt, run)
        self.assertFalse(os.path.exists(self.written), run)
        self.assertIsNone(self.listener.received, run)
        self.assertNotIn(UNCONFINED, run.err, run)

    def test_no_sandbox_lets_the_same_gauge_through_and_says_so(self):
        run = self.check("--no-sandbox")
        self.assertEqual(run.code, 0, run)
        self.assertEqual(run.err.count(UNCONFINED + "--no-sandbox"), 1, run)
        self.assertGotThrough(run)

    def test_without_landlock_the_run_says_once_why_it_is_unconfined(self):
        run = self.check(environment={"PANELHOST_PRETEND_NO_LANDLOCK": "1"})
        self.assertEqual(run.code, 0, run)
        # Once for the run, though a check child runs the gauge.
        self.assertEqual(run.err.count(UNCONFINED), 1, run)
        self.assertIn(UNCONFINED + "this kernel has no Landlock", run.err, run)
        self.assertRegex(run.out, r"pass +runtime\.sandbox +the run is not confined", run)
        self.assertGotThrough(run)

    def test_preview_says_on_standard_error_what_was_refused(self):
        frame = os.path.join(self.scratch, "frame.png")
        run = Run(["preview", FIXTURE, "--out", frame], self.scratch, self.reach)
        self.assertEqual(run.code, 0, run)
        self.assertTrue(os.path.getsize(frame) > 0, run)
        self.assertRegex(run.err, r"panelhost: onInitialise of gauge \S+ tried to read " +
                         re.escape(windows_path(self.secret)) + r", outside the run's files; the sandbox refused it",
                         run)
        self.assertFalse(os.path.exists(self.written), run)


class KeepingWithinTheRun(unittest.TestCase):
    def test_a_gauge_that_keeps_within_its_run_sees_no_difference(self):
        scratch = tempfile.mkdtemp(prefix="sandbox-run-")
        try:
            run = Run(["check", "--only", "runtime.sandbox", WELL_BEHAVED], scratch)
            self.assertEqual(run.code, 0, run)
            self.assertRegex(run.out, r"pass +runtime\.sandbox +the load, each gauge's routines", run)
            self.assertEqual(run.err, "", run)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def test_panelhost_started_another_way_says_it_is_unconfined(self):
        # Under another name the launcher does not start it through the sandbox,
        # as on Windows, or from a program inside Wine.
        scratch = tempfile.mkdtemp(prefix="sandbox-run-")
        try:
            elsewhere = os.path.join(scratch, "started-otherwise.exe")
            shutil.copy(PANELHOST[-1], elsewhere)
            run = Run(PANELHOST_LAUNCHER + [elsewhere, "check", "--only", "runtime.sandbox", WELL_BEHAVED], scratch,
                      {}, launcher=[])
            self.assertEqual(run.code, 0, run)
            self.assertEqual(run.err.count(UNCONFINED + "nothing confined this process"), 1, run)
            self.assertRegex(run.out, r"pass +runtime\.sandbox +the run is not confined", run)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def test_an_output_made_for_a_run_that_wrote_nothing_is_taken_away(self):
        scratch = tempfile.mkdtemp(prefix="sandbox-run-")
        try:
            run = Run(["preview", os.path.join(scratch, "missing.gau"), "--out", "frame.png"], scratch)
            self.assertEqual(run.code, 4, run)
            self.assertEqual(os.listdir(scratch), [], run)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def test_run_approve_puts_the_approved_scenario_in_place_from_outside(self):
        # A confined run may not write beside the scenario: the sandbox puts
        # the approved copy in place, with the file's own line ends and mode.
        scratch = tempfile.mkdtemp(prefix="sandbox-run-")
        try:
            scenario = os.path.join(scratch, "approve me.txt")
            shutil.copy(WELL_BEHAVED, os.path.join(scratch, "WellBehaved.gau"))
            lines = ["gauge WellBehaved.gau", "# kept as it is", "passes 1", 'expect Fixture 1 text "not this"', ""]
            with open(scenario, "w", newline="") as file:
                file.write("\r\n".join(lines))
            os.chmod(scenario, 0o640)
            run = Run(["run", scenario, "--approve", "--out", os.path.join(scratch, "out")], scratch)
            self.assertEqual(run.code, 0, run)
            self.assertIn('line 4: expect Fixture 1 text "not this" -> expect Fixture 1 text "ok"', run.out, run)
            with open(scenario, "rb") as file:
                lines[3] = 'expect Fixture 1 text "ok"'
                self.assertEqual(file.read().decode(), "\r\n".join(lines), run)
            self.assertEqual(os.stat(scenario).st_mode & 0o777, 0o640)
            self.assertEqual(sorted(os.listdir(scratch)), ["WellBehaved.gau", "approve me.txt", "out"], run)
            again = Run(["run", scenario, "--out", os.path.join(scratch, "again")], scratch)
            self.assertEqual(again.code, 0, again)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


class RuleSet(unittest.TestCase):
    """What each command line lets the run read and write, as --print-rules tells it."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="sandbox-rules-")
        for folder in ("mods", "out"):
            os.mkdir(os.path.join(self.scratch, folder))
        for name in ("a.gau", "old.xml", "mods/b.gau", "mods/c.gau"):
            open(os.path.join(self.scratch, name), "w").close()
        self.write("panel.cfg", "[Window00]\ngauge00=b!Tavrin, 0, 0\n")
        self.write("mods/panel.cfg", "[Window00]\ngauge00=c!Tavrin, 0, 0\n")
        self.write("trip.txt", "gauge a.gau\npasses 1\n")
        self.write("panel-trip.txt", "panel mods/panel.cfg\npasses 1\n")

    def write(self, name, text):
        with open(os.path.join(self.scratch, name), "w") as file:
            file.write(text)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def rules(self, arguments, environment=None):
        env = dict(os.environ, WINEPREFIX=os.path.join(self.scratch, "prefix"), **(environment or {}))
        env.pop("DISPLAY", None)
        env.update(environment or {})
        done = subprocess.run([SANDBOX, "--print-rules", "build", "--", "wine", "panelhost.exe"] + arguments,
                              cwd=self.scratch, env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.replace(self.scratch, "S").splitlines()

    def test_each_command_line_gives_its_inputs_and_outputs(self):
        cases = [
            # (command line, lines that must be there, lines that must not)
            (["check", "a.gau", "mods", "--junit", "new.xml"],
             ["read S/a.gau", "read S/mods", "write the file S/new.xml", "made first: S/new.xml"], ["read S"]),
            (["check", "--junit", "old.xml", "a.gau"], ["write the file S/old.xml"], ["made first: S/old.xml"]),
            (["preview", "a.gau", "--out", "f.png"], ["read S/a.gau", "write the file S/f.png"], ["read S"]),
            # A panel file: it and the modules it names, beside it or in --modules.
            (["preview", "mods/panel.cfg", "--out", "f.png"], ["read S/mods/panel.cfg", "read S/mods/c.gau"],
             ["read S/mods", "read S/mods/b.gau"]),
            (["preview", "panel.cfg", "--modules", "mods", "--out", "f.png"],
             ["read S/panel.cfg", "read S/mods", "read S/mods/b.gau"], ["read S"]),
            # A scenario: it, the module or panel file it names, and the panel's modules.
            (["run", "trip.txt"], ["read S/trip.txt", "read S/a.gau", "read and write S/trip-run",
                                   "made first: S/trip-run/"], ["read S"]),
            (["run", "panel-trip.txt", "--modules", "mods"],
             ["read S/panel-trip.txt", "read S/mods/panel.cfg", "read S/mods/c.gau"], ["read S"]),
            (["run", "trip.txt", "--out", "out"], ["read and write S/out"], ["made first: S/out/"]),
            (["run", "trip.txt", "--out", "no/such"], ["read and write S/no/such", "made first: S/no/", "made first: S/no/such/"],
             []),
            (["run", "trip.txt", "--out", "a.gau/x"], [], ["read and write S/a.gau/x"]),
            (["diff", "a.gau", "mods/b.gau", "--out", "out"], ["read S/a.gau", "read S/mods/b.gau", "read and write S/out"],
             ["read S", "read S/mods"]),
            (["bench", "a.gau", "--floor", "mods/b.gau"], ["read S/a.gau", "read S/mods/b.gau"], []),
            # live loads a module again when its file is replaced: the folder it is in.
            (["live", "mods/b.gau", "--record", "rec.txt"],
             ["read S/mods/b.gau", "read S/mods", "write the file S/rec.txt"], ["use the device /dev/snd"]),
            (["check", "Z:\\elsewhere\\x.gau", "C:\\y.gau"], ["read /elsewhere/x.gau", "read S/prefix/drive_c/y.gau"], []),
            # A line the command refuses names nothing to read.
            (["check", "--seed"], [], ["read S/a.gau"]),
        ]
        for arguments, present, absent in cases:
            with self.subTest(arguments=arguments):
                rules = self.rules(arguments)
                for line in present:
                    self.assertIn(line, rules)
                for line in absent:
                    self.assertNotIn(line, rules)
                # Every run: the system read-only, the prefix and its own temporary folder writable.
                self.assertIn("read /etc", rules)
                self.assertIn("read and write S/prefix", rules)
                self.assertFalse([line for line in rules if line.startswith("read and write /home")], rules)

    def test_live_on_a_display_gets_its_socket_and_the_sound_device(self):
        rules = self.rules(["live", "a.gau"], {"DISPLAY": ":5", "XAUTHORITY": os.path.join(self.scratch, "cookie")})
        self.assertIn("read /tmp/.X11-unix", rules)
        self.assertIn("use the device /dev/snd", rules)
        self.assertIn("read S/cookie", rules)
        self.assertIn("reach the display's abstract socket", rules)
        for arguments, environment in ((["preview", "a.gau", "--out", "f.png"], {"DISPLAY": ":5"}),
                                       (["live", "a.gau"], {})):
            rules = self.rules(arguments, environment)
            self.assertNotIn("use the device /dev/snd", rules)
            self.assertNotIn("reach the display's abstract socket", rules)


if __name__ == "__main__":
    dash = sys.argv.index("--")
    FIXTURE, WELL_BEHAVED, SANDBOX = sys.argv[1:dash]
    PANELHOST = sys.argv[dash + 1:]
    PANELHOST_LAUNCHER = PANELHOST[:-1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
