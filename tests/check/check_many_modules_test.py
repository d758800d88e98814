"""panelhost check as a CI step runs it: several modules and folders in one
run, the JUnit XML it writes read back by junitparser (Debian's
python3-junitparser, a reader CI tools are built on), the closing line and
the exit codes.

    check_many_modules_test.py FIXTURE_DIR MODULE_DIR SCRATCH -- PANELHOST...

PANELHOST... is the command that starts panelhost (under Wine, its prefix and
panelhost.exe). Paths given to panelhost are relative to SCRATCH, so each
suite's name is exactly the path the test gave.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    from junitparser import Failure, JUnitXml, Skipped
except ImportError:
    sys.exit("python3-junitparser is not installed: run scripts/install-deps.sh")

FIXTURES = MODULES = SCRATCH = None
PANELHOST = []

# The checks the runs of several modules choose: one that needs no module code,
# one that loads the module and starts its gauge, and two that need the gauge's
# onInitialise after that, so a hang there leaves two checks not run.
SOME_CHECKS = ["file.exports", "records.module-variables", "lifecycle.normal-order", "lifecycle.reopen"]
CLOSING_LINE = re.compile(r"^(\d+) modules?: (\d+) passed, (\d+) failed$")


class Run:
    def __init__(self, arguments):
        environment = dict(os.environ, LC_ALL="C.UTF-8")  # paths beyond ASCII reach Wine as they are
        # Files, not pipes: a wineserver the run starts keeps its pipes open
        # for seconds after panelhost has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            self.code = subprocess.run(PANELHOST + ["check"] + arguments, cwd=SCRATCH, env=environment,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=300).returncode
            out.seek(0)
            err.seek(0)
            self.out = out.read().decode("utf-8").replace("\r\n", "\n")
            self.err = err.read().decode("utf-8").replace("\r\n", "\n")
        self.lines = self.out.splitlines()

    def __str__(self):
        return "exit %d\n--- stdout\n%s--- stderr\n%s" % (self.code, self.out, self.err)

    def judged(self):
        """The modules whose checks started, in order, from their heading lines."""
        return [m.group(1) for m in re.finditer(r"^panelhost check (.+): \d+ checks?$", self.out, re.M)]


def fixture(name):
    return os.path.join(FIXTURES, name + ".gau")


def copy_to_scratch(source, name):
    os.makedirs(os.path.dirname(os.path.join(SCRATCH, name)), exist_ok=True)
    shutil.copyfile(source, os.path.join(SCRATCH, name))
    return name


def read_junit(test, name):
    path = os.path.join(SCRATCH, name)
    test.assertTrue(os.path.isfile(path), "no JUnit file " + path)
    return list(JUnitXml.fromfile(path))


def results(case):
    return [type(result) for result in case.result]


class JUnitHolds:
    """What every suite of every JUnit file must hold: counts that are its cases'."""

    def assertCountsAreTheCases(self, suite):
        cases = list(suite)
        self.assertEqual(suite.tests, len(cases), suite.name)
        self.assertEqual(suite.failures, sum(Failure in results(case) for case in cases), suite.name)
        self.assertEqual(suite.skipped, sum(Skipped in results(case) for case in cases), suite.name)
        self.assertEqual(suite.errors, 0, suite.name)
        # The suite's time holds its checks' times (and what lies between them).
        self.assertGreaterEqual(suite.time + 0.002 * len(cases), sum(case.time for case in cases), suite.name)
        datetime.datetime.strptime(suite.timestamp, "%Y-%m-%dT%H:%M:%S")


class SeveralModulesInOneRun(unittest.TestCase, JUnitHolds):
    """Two good modules, one that cannot be loaded and one that hangs, in one run:
    each is judged in turn, the run fails, and the JUnit file says it all."""

    @classmethod
    def setUpClass(cls):
        cls.paths = [copy_to_scratch(os.path.join(MODULES, "Quillet.gau"), "several/Quillet.gau"),
                     copy_to_scratch(fixture("DllMainRefuses"), "several/DllMainRefuses.gau"),
                     copy_to_scratch(fixture("HangingInitialise"), "several/HangingInitialise.gau"),
                     copy_to_scratch(fixture("WellBehaved"), "several/WellBehaved.gau")]
        cls.run_ = Run(["--only", ",".join(SOME_CHECKS), "--call-timeout", "1", "--junit", "several.xml"] +
                       cls.paths)

    def test_fails_and_judges_every_module_in_turn(self):
        self.assertEqual(self.run_.code, 1, self.run_)
        self.assertEqual(self.run_.judged(), self.paths, self.run_)
        summaries = [line for line in self.run_.lines if re.match(r"^4 checks: ", line)]
        self.assertEqual(summaries, ["4 checks: 4 passed, 0 with warnings, 0 failed",
                                     "4 checks: 1 passed, 0 with warnings, 3 failed, from 1 cause",
                                     "4 checks: 1 passed, 0 with warnings, 3 failed, from 1 cause",
                                     "4 checks: 4 passed, 0 with warnings, 0 failed"], self.run_)

    def test_ends_with_the_modules_passed_and_failed(self):
        self.assertEqual(self.run_.lines[-1], "4 modules: 2 passed, 2 failed", self.run_)
        last_summary = max(i for i, line in enumerate(self.run_.lines) if line.startswith("4 checks: "))
        closing = [i for i, line in enumerate(self.run_.lines) if CLOSING_LINE.match(line)]
        self.assertEqual(closing, [len(self.run_.lines) - 1], self.run_)
        self.assertLess(last_summary, closing[0], self.run_)

    def test_junit_has_a_suite_per_module_and_a_case_per_check(self):
        suites = read_junit(self, "several.xml")
        self.assertEqual([suite.name for suite in suites], self.paths)
        for suite in suites:
            self.assertEqual([case.name for case in suite], SOME_CHECKS, suite.name)
            self.assertCountsAreTheCases(suite)

    def test_junit_passes_the_good_modules(self):
        suites = {suite.name: suite for suite in read_junit(self, "several.xml")}
        for good in (self.paths[0], self.paths[3]):
            self.assertEqual([results(case) for case in suites[good]], [[]] * 4, good)

    def test_junit_fails_the_module_that_cannot_be_loaded_with_its_lines_and_cause(self):
        suite = {suite.name: suite for suite in read_junit(self, "several.xml")}[self.paths[1]]
        cases = {case.name: case for case in suite}
        self.assertEqual(results(cases["file.exports"]), [])
        for name in SOME_CHECKS[1:]:
            [failure] = cases[name].result
            self.assertIsInstance(failure, Failure, name)
            self.assertEqual(failure.message, "cannot load the module: its DllMain refused the load "
                                              "(returned FALSE) [cause 1]", name)
            self.assertRegex(failure.text, r"(?m)^  FAIL +" + re.escape(name) + " +cannot load the module")
            self.assertIn("\ncause 1: the module cannot be loaded: its DllMain refused the load (returned FALSE); "
                          "explains 3 checks: records.module-variables, lifecycle.normal-order, lifecycle.reopen\n",
                          failure.text, name)

    def test_junit_skips_the_checks_a_hang_kept_from_running(self):
        suite = {suite.name: suite for suite in read_junit(self, "several.xml")}[self.paths[2]]
        cases = {case.name: case for case in suite}
        [hung] = cases["records.module-variables"].result
        self.assertIsInstance(hung, Failure)
        self.assertIn("onInitialise of gauge Fixture: did not return within 1 s (hung)", hung.message)
        self.assertIn("cause 1: onInitialise of gauge Fixture hangs; explains 3 checks", hung.text)
        # The check waited out the call's timeout, and its time says so.
        self.assertGreaterEqual(cases["records.module-variables"].time, 1.0)
        for name in ("lifecycle.normal-order", "lifecycle.reopen"):
            [skip] = cases[name].result
            self.assertIsInstance(skip, Skipped, name)
            self.assertEqual(skip.message, "not run: it needs onInitialise of gauge Fixture, which hung in "
                                           "records.module-variables", name)
        self.assertEqual((suite.failures, suite.skipped), (1, 2))


class Warnings(unittest.TestCase, JUnitHolds):
    """A warning passes the module, and is the case's output; with --strict it is the case's failure."""

    def test_a_warning_is_output_and_under_strict_a_failure(self):
        path = copy_to_scratch(fixture("RefreshesFirst"), "warned/RefreshesFirst.gau")
        for strict, code, closing in ((False, 0, "1 module: 1 passed, 0 failed"), (True, 1, "1 module: 0 passed, 1 failed")):
            with self.subTest(strict=strict):
                report = "warned-strict.xml" if strict else "warned.xml"
                run = Run(["--only", "lifecycle.normal-order", "--junit", report, path] + (["--strict"] * strict))
                self.assertEqual((run.code, run.lines[-1]), (code, closing), run)
                [suite] = read_junit(self, report)
                self.assertCountsAreTheCases(suite)
                [case] = list(suite)
                line = r"^  warning +lifecycle\.normal-order +onUpdate of gauge Fixture refreshed a variable before updateElements"
                if strict:
                    [failure] = case.result
                    self.assertIsInstance(failure, Failure)
                    self.assertEqual(failure.type, "warning")
                    self.assertIn("refreshed a variable before updateElements", failure.message)
                    self.assertRegex(failure.text, line)
                else:
                    self.assertEqual(results(case), [])
                    self.assertRegex(case.system_out, line)


class Folders(unittest.TestCase, JUnitHolds):
    """A folder is every .gau in it, in name order, named by the folder as given."""

    FOLDER = "gauges & ünï's"  # markup and letters beyond ASCII, in the suites' names too

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(os.path.join(SCRATCH, cls.FOLDER), ignore_errors=True)
        copy_to_scratch(fixture("WellBehaved"), cls.FOLDER + "/alpha.gau")
        copy_to_scratch(fixture("NoRelocations"), cls.FOLDER + "/cee.GAU")
        copy_to_scratch(fixture("TidyBrush"), cls.FOLDER + "/Beta.gau")
        # Neither a file of another kind nor a folder inside is a module of the folder.
        copy_to_scratch(fixture("WellBehaved"), cls.FOLDER + "/delta.gau/inside.gau")
        copy_to_scratch(fixture("WellBehaved"), cls.FOLDER + "/alpha.gau.bak")

    def test_judges_the_modules_of_a_folder_in_name_order(self):
        for given in (self.FOLDER, self.FOLDER + "/"):
            with self.subTest(folder=given):
                run = Run(["--only", "file.format,file.exports,file.base-relocations", "--junit", "folder.xml", given])
                named = [self.FOLDER + "/" + name for name in ("alpha.gau", "Beta.gau", "cee.GAU")]
                self.assertEqual(run.code, 1, run)
                self.assertEqual(run.judged(), named, run)
                self.assertEqual(run.lines[-1], "3 modules: 2 passed, 1 failed", run)
                suites = read_junit(self, "folder.xml")
                self.assertEqual([suite.name for suite in suites], named)
                for suite in suites:
                    self.assertCountsAreTheCases(suite)
                self.assertEqual([suite.failures for suite in suites], [0, 0, 1])
                self.assertIn("no base relocation table", list(suites[2])[2].result[0].message)

    def test_takes_folders_and_modules_together(self):
        module = copy_to_scratch(fixture("WellBehaved"), "together/WellBehaved.gau")
        run = Run(["--only", "file.exports", module, self.FOLDER])
        self.assertEqual(run.judged(), [module] + [self.FOLDER + "/" + name for name in ("alpha.gau", "Beta.gau",
                                                                                          "cee.GAU")], run)
        self.assertEqual((run.code, run.lines[-1]), (0, "4 modules: 4 passed, 0 failed"), run)


class NothingToCheck(unittest.TestCase):
    """A path that names no module ends the run before any check, exit 2, saying so:
    never a success for nothing checked."""

    def test_a_path_that_names_no_module_is_refused(self):
        os.makedirs(os.path.join(SCRATCH, "no modules"), exist_ok=True)
        with open(os.path.join(SCRATCH, "no modules", "readme.txt"), "w") as note:
            note.write("no gauge here\n")
        good = copy_to_scratch(fixture("WellBehaved"), "nothing/WellBehaved.gau")
        cases = [
            ([""], "an empty path names no module"),
            (["no modules"], "no module in no modules: it holds no .gau file"),
            ([good, ""], "an empty path names no module"),
            ([good, "no modules"], "no module in no modules"),
            ([good, "absent/Absent.gau"], "cannot open absent/Absent.gau"),
        ]
        for paths, saying in cases:
            with self.subTest(paths=paths):
                report = os.path.join(SCRATCH, "nothing.xml")
                if os.path.exists(report):
                    os.remove(report)
                run = Run(["--only", "file", "--junit", "nothing.xml"] + paths)
                self.assertEqual(run.code, 2, run)
                self.assertIn("panelhost check: " + saying, run.err, run)
                self.assertEqual(run.judged(), [], run)
                self.assertFalse(any(CLOSING_LINE.match(line) for line in run.lines), run)
                self.assertFalse(os.path.exists(report), "a JUnit file for a run that judged nothing")


class WholeBattery(unittest.TestCase, JUnitHolds):
    """The whole battery on a module that hangs in onInitialise: a case for every
    check panelhost lists, the hang a failure, each check it kept from running skipped."""

    def test_a_case_for_every_check(self):
        listed = re.findall(r"(?m)^  (\S+) ", Run(["--list"]).out)
        self.assertGreater(len(listed), 20)
        path = copy_to_scratch(fixture("HangingInitialise"), "whole/HangingInitialise.gau")
        run = Run(["--call-timeout", "1", "--junit", "whole.xml", path])
        self.assertEqual((run.code, run.lines[-1]), (1, "1 module: 0 passed, 1 failed"), run)
        [suite] = read_junit(self, "whole.xml")
        self.assertEqual([case.name for case in suite], listed)
        self.assertCountsAreTheCases(suite)
        failed = [case.name for case in suite if Failure in results(case)]
        skipped = [case.name for case in suite if Skipped in results(case)]
        self.assertEqual(failed, ["records.module-variables"])
        # Every check the terminal counts as failing for the same cause is skipped in the JUnit file.
        summary = re.search(r"(?m)^\d+ checks: \d+ passed, 0 with warnings, (\d+) failed, from 1 cause$", run.out)
        self.assertIsNotNone(summary, run)
        self.assertEqual(len(skipped), int(summary.group(1)) - 1)
        self.assertTrue(all(name.split(".")[0] != "file" for name in skipped), skipped)


if __name__ == "__main__":
    if "--" not in sys.argv or sys.argv.index("--") != 4:
        sys.exit(__doc__)
    FIXTURES, MODULES, SCRATCH = (os.path.abspath(path) for path in sys.argv[1:4])
    PANELHOST = sys.argv[5:]
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    unittest.main(argv=sys.argv[:1], verbosity=2)
