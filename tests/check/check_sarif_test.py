"""panelhost check --sarif as a code-scanning step reads it: the log of a failing
fixture and of a passing module, each validated by Microsoft's SARIF Multitool
(no error-level result), and what the log holds checked against what the run
printed and what --list names.

    check_sarif_test.py FIXTURE_DIR MODULE_DIR SCRATCH MULTITOOL -- PANELHOST...

MULTITOOL is the validator tools/sarif/install.sh installs; PANELHOST... the
command that starts panelhost (under Wine). Module paths are given relative to
SCRATCH, where the runs start, unless a case says otherwise.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

FIXTURES = MODULES = SCRATCH = MULTITOOL = None
PANELHOST = []


class Run:
    def __init__(self, arguments):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        # Files, not pipes: a wineserver the run starts keeps its pipes open after panelhost ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            self.code = subprocess.run(PANELHOST + ["check"] + arguments, cwd=SCRATCH, env=environment,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=600).returncode
            out.seek(0)
            err.seek(0)
            self.out = out.read().decode("utf-8").replace("\r\n", "\n")
            self.err = err.read().decode("utf-8").replace("\r\n", "\n")

    def __str__(self):
        return "exit %d\n--- stdout\n%s--- stderr\n%s" % (self.code, self.out, self.err)

    def failing_checks(self):
        return re.findall(r"(?m)^  FAIL +(\S+) ", self.out)


def copy_to_scratch(source, name):
    os.makedirs(os.path.dirname(os.path.join(SCRATCH, name)), exist_ok=True)
    shutil.copyfile(source, os.path.join(SCRATCH, name))
    return name


def listed_checks():
    """Each check --list names, with its description."""
    return re.findall(r"(?m)^  (\S+) +(.+)$", Run(["--list"]).out)


def validation_errors(test, path):
    """What the Multitool's validate finds wrong in the file at path, at level error."""
    verdict = path + ".validation.sarif"
    if os.path.exists(verdict):
        os.remove(verdict)
    checked = subprocess.run([MULTITOOL, "validate", path, "--output", verdict], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=300)
    test.assertTrue(os.path.isfile(verdict), "the Multitool wrote no verdict:\n" + checked.stdout + checked.stderr)
    with open(verdict, encoding="utf-8") as file:
        found = [result for run in json.load(file)["runs"] for result in run.get("results", [])]
    return [result["message"].get("text", result["message"]) for result in found if result.get("level") == "error"]


def validate(test, name):
    """The log as read back, after the Multitool found no error-level result in it."""
    path = os.path.join(SCRATCH, name)
    test.assertTrue(os.path.isfile(path), "no SARIF file " + path)
    test.assertEqual(validation_errors(test, path), [], "the Multitool finds errors in " + name)
    with open(path, encoding="utf-8") as file:
        return json.load(file)


class SarifHolds:
    """What every log must hold: one run of panelhost at its version, a rule for each
    check chosen, each with what it checks and what to do, and results that name them."""

    def assertLogOf(self, log, checks):
        self.assertEqual(log["version"], "2.1.0")
        [run] = log["runs"]
        driver = run["tool"]["driver"]
        self.assertEqual(driver["name"], "panelhost")
        version = subprocess.run(PANELHOST + ["--version"], cwd=SCRATCH, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=120).stdout
        self.assertTrue(version.startswith("panelhost %s, " % driver["version"]), (version, driver["version"]))
        self.assertEqual([(rule["id"], rule["shortDescription"]["text"]) for rule in driver["rules"]], checks)
        for rule in driver["rules"]:
            self.assertGreater(len(rule["help"]["text"]), 20, rule["id"])
        for result in run["results"]:
            self.assertEqual(driver["rules"][result["ruleIndex"]]["id"], result["ruleId"])
            self.assertIn(result["level"], ("error", "warning"))
            self.assertTrue(result["message"]["text"], result)
            self.assertTrue(result["properties"]["mend"], result)
        return run


class FailingAndPassing(unittest.TestCase, SarifHolds):
    """The whole battery on a fixture that leaks brushes and on Quillet, in one run."""

    @classmethod
    def setUpClass(cls):
        cls.checks = listed_checks()
        cls.paths = [copy_to_scratch(os.path.join(FIXTURES, "LeakingBrush.gau"), "both/LeakingBrush.gau"),
                     copy_to_scratch(os.path.join(MODULES, "Quillet.gau"), "both/Quillet.gau")]
        cls.run_ = Run(["--sarif", "both.sarif"] + cls.paths)

    def setUp(self):
        self.assertEqual(self.run_.code, 1, self.run_)
        self.log = validate(self, "both.sarif")
        self.run = self.assertLogOf(self.log, self.checks)

    def results_at(self, path):
        return [result for result in self.run["results"]
                if result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == path]

    def test_the_passing_module_has_no_result(self):
        self.assertEqual(self.results_at(self.paths[1]), [])

    def test_each_failing_check_is_an_error_at_the_module(self):
        failing = self.results_at(self.paths[0])
        self.assertEqual(len(failing), len(self.run["results"]))
        self.assertEqual(sorted({result["ruleId"] for result in failing if result["level"] == "error"}),
                         sorted(set(self.run_.failing_checks())), self.run_)
        for result in failing:
            location = result["locations"][0]["physicalLocation"]["artifactLocation"]
            self.assertEqual(location["uriBaseId"], "SRCROOT")
        self.assertTrue(self.run["originalUriBaseIds"]["SRCROOT"]["uri"].startswith("file:///"))

    def test_the_leak_says_what_and_where_to_mend(self):
        [leak] = [result for result in self.run["results"] if result["ruleId"] == "runtime.window-objects"]
        self.assertEqual(leak["level"], "error")
        self.assertIn("onInitialise of gauge Fixture made 10 brushes that nothing deleted", leak["message"]["text"])
        self.assertEqual(leak["properties"]["cause"], "onInitialise of gauge Fixture leaves brushes behind")
        # The advice the terminal shows under the finding, which is also the rule's help.
        shown = re.search(r"(?m)^  FAIL +runtime\.window-objects .*\n {11}to mend: (.+)$", self.run_.out)
        self.assertIsNotNone(shown, self.run_)
        self.assertIn("cleanUp", shown.group(1))
        self.assertEqual(leak["properties"]["mend"], shown.group(1))
        rule = self.run["tool"]["driver"]["rules"][leak["ruleIndex"]]
        self.assertEqual(rule["help"]["text"], shown.group(1))


class Locations(unittest.TestCase, SarifHolds):
    """A module's location is relative to where the run started wherever it can be,
    percent-encoded, and an absolute file: URI elsewhere."""

    def test_relative_and_absolute_locations(self):
        inside = copy_to_scratch(os.path.join(FIXTURES, "NoRelocations.gau"), "a folder/Ünï #1.gau")
        outside_folder = tempfile.mkdtemp(prefix="sarif outside ")
        try:
            outside = os.path.join(outside_folder, "NoRelocations.gau")
            shutil.copyfile(os.path.join(FIXTURES, "NoRelocations.gau"), outside)
            absolute_inside = os.path.join(SCRATCH, "a folder", "Ünï #1.gau")
            run = Run(["--only", "file.base-relocations", "--sarif", "where.sarif", inside, absolute_inside, outside])
            self.assertEqual(run.code, 1, run)
            log = validate(self, "where.sarif")
            results = self.assertLogOf(log, [check for check in listed_checks()
                                             if check[0] == "file.base-relocations"])["results"]
            locations = [result["locations"][0]["physicalLocation"]["artifactLocation"] for result in results]
            encoded = "a%20folder/%C3%9Cn%C3%AF%20%231.gau"
            self.assertEqual(locations[0], {"uri": encoded, "uriBaseId": "SRCROOT"})
            self.assertEqual(locations[1], {"uri": encoded, "uriBaseId": "SRCROOT"})
            self.assertNotIn("uriBaseId", locations[2])
            self.assertRegex(locations[2]["uri"], r"^file:///[A-Za-z]:/.*/sarif%20outside%20[^/]+/NoRelocations\.gau$")
        finally:
            shutil.rmtree(outside_folder, ignore_errors=True)


class HangsAndWarnings(unittest.TestCase, SarifHolds):
    """A hang is one error, at the check where it hung, not one more for each check it
    kept from running; a warning is a result of level warning, or with --strict error."""

    def test_a_hang_once_and_a_warning_as_a_warning(self):
        some = ["records.module-variables", "lifecycle.normal-order", "lifecycle.reopen"]
        hanging = copy_to_scratch(os.path.join(FIXTURES, "HangingInitialise.gau"), "hang/HangingInitialise.gau")
        warned = copy_to_scratch(os.path.join(FIXTURES, "RefreshesFirst.gau"), "hang/RefreshesFirst.gau")
        run = Run(["--only", ",".join(some), "--call-timeout", "1", "--sarif", "hang.sarif", hanging, warned])
        self.assertEqual(run.code, 1, run)
        log = validate(self, "hang.sarif")
        results = self.assertLogOf(log, [check for check in listed_checks() if check[0] in some])["results"]
        at = lambda path: [(r["ruleId"], r["level"]) for r in results
                           if r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == path]
        self.assertEqual(at(hanging), [("records.module-variables", "error")], results)
        self.assertIn(("lifecycle.normal-order", "warning"), at(warned))
        self.assertNotIn("error", [level for _, level in at(warned)])
        # With --strict a warning fails the module, and is an error.
        run = Run(["--only", "lifecycle.normal-order", "--strict", "--sarif", "strict.sarif", warned])
        self.assertEqual(run.code, 1, run)
        results = self.assertLogOf(validate(self, "strict.sarif"),
                                   [check for check in listed_checks() if check[0] == "lifecycle.normal-order"])["results"]
        self.assertEqual({result["level"] for result in results}, {"error"}, results)


class TheValidatorSeesFaults(unittest.TestCase):
    """The Multitool, as run here, does fail a log that breaks the format."""

    def test_a_driver_without_a_name_is_an_error(self):
        path = os.path.join(SCRATCH, "broken.sarif")
        with open(path, "w", encoding="utf-8") as file:
            json.dump({"version": "2.1.0", "runs": [{"tool": {"driver": {"version": "1"}}, "results": []}]}, file)
        self.assertNotEqual(validation_errors(self, path), [])


class OutputRules(unittest.TestCase):
    """--sarif is written as every output is: never over an input, never the --junit file."""

    def test_refuses_an_input_and_the_junit_file(self):
        module = copy_to_scratch(os.path.join(FIXTURES, "WellBehaved.gau"), "rules/WellBehaved.gau")
        with open(os.path.join(SCRATCH, module), "rb") as file:
            before = file.read()
        run = Run(["--only", "file.exports", "--sarif", module, module])
        self.assertEqual(run.code, 2, run)
        self.assertIn("--sarif " + module + " is the module " + module, run.err)
        with open(os.path.join(SCRATCH, module), "rb") as file:
            self.assertEqual(file.read(), before, "the module was overwritten")
        run = Run(["--only", "file.exports", "--junit", "rules/same.out", "--sarif", "rules/same.out", module])
        self.assertEqual(run.code, 2, run)
        self.assertIn("--sarif rules/same.out is the --junit file", run.err)
        for device in ("NUL", "rules/con.sarif"):
            run = Run(["--only", "file.exports", "--sarif", device, module])
            self.assertEqual(run.code, 2, run)
            self.assertIn("--sarif names a device of Windows", run.err)


if __name__ == "__main__":
    if "--" not in sys.argv or sys.argv.index("--") != 5:
        sys.exit(__doc__)
    FIXTURES, MODULES, SCRATCH, MULTITOOL = (os.path.abspath(path) for path in sys.argv[1:5])
    PANELHOST = sys.argv[6:]
    if not os.access(MULTITOOL, os.X_OK):
        sys.exit("the SARIF Multitool is not installed at %s: run scripts/install-deps.sh --tests" % MULTITOOL)
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    unittest.main(argv=sys.argv[:1], verbosity=2)
