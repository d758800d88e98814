"""The CI files the kit's template carries, read as their forges read them, name
only what the kit has: every make target and variable is the template
Makefile's, every option handed to panelhost check is one check takes, and the
files each forge is handed are the ones check writes. make new-gauge puts them
where the forges look, with the gauge's name.

    ci_files_test.py KIT_DIR SCRATCH -- PANELHOST...

PANELHOST... starts panelhost (under Wine), for the options of check --help.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

try:
    import yaml
except ImportError:
    sys.exit("python3-yaml is not installed: run scripts/install-deps.sh")

KIT = SCRATCH = None
PANELHOST = []
GITHUB = ".github/workflows/check.yml"
GITLAB = ".gitlab-ci.yml"


def template(name):
    return os.path.join(KIT, "kit", "template", name)


def read_yaml(name):
    with open(template(name), encoding="utf-8") as file:
        return yaml.safe_load(file)


def makefile():
    """The template Makefile's targets, and the variables it sets or reads."""
    with open(template("Makefile"), encoding="utf-8") as file:
        text = file.read()
    targets = set(re.findall(r"(?m)^([A-Za-z][\w-]*)\s*:(?!=)", text))
    variables = set(re.findall(r"(?m)^([A-Z][A-Z0-9_]*)\s*[?:+]?=", text)) | set(re.findall(r"\$\(([A-Z][A-Z0-9_]*)\)", text))
    return targets, variables


def check_options():
    """The options panelhost check's usage lists."""
    usage = subprocess.run(PANELHOST + ["check", "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=300).stdout
    return set(re.findall(r"(?m)^  (--[a-z-]+)", usage))


class MakeCall:
    """One make in a shell line: its targets and its VARIABLE=VALUE words."""

    def __init__(self, words):
        self.targets = [word for word in words if "=" not in word and not word.startswith("-")]
        self.variables = dict(word.split("=", 1) for word in words if "=" in word and not word.startswith("-"))


def make_calls(lines):
    """Each make the shell lines run, in order."""
    calls = []
    for line in lines:
        words = shlex.split(line)
        for at, word in enumerate(words):
            # make as a command, not as a word handed to one (apt-get install make).
            if word != "make" or (at and words[at - 1] not in ("&&", "||", ";", "|")):
                continue
            following = []
            for next_word in words[at + 1:]:
                if next_word in ("&&", "||", ";", "|"):
                    break
                following.append(next_word)
            calls.append(MakeCall(following))
    return calls


def github_steps():
    workflow = read_yaml(GITHUB)
    [job] = workflow["jobs"].values()
    return workflow, job, job["steps"]


def gitlab_job():
    [job] = [value for key, value in read_yaml(GITLAB).items() if isinstance(value, dict) and "script" in value]
    return job


class CiFilesNameTheKit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.targets, cls.variables = makefile()
        cls.options = check_options()
        workflow, job, steps = github_steps()
        cls.github_job = job
        cls.github_steps = steps
        gitlab = gitlab_job()
        cls.gitlab = gitlab
        cls.forges = {
            GITHUB: [step["run"] for step in steps if "run" in step],
            GITLAB: list(gitlab.get("before_script", [])) + list(gitlab["script"]),
        }

    def test_the_kit_really_has_what_the_tests_compare_with(self):
        self.assertIn("check", self.targets)
        self.assertIn("CHECK_OPTIONS", self.variables)
        self.assertTrue({"--junit", "--sarif", "--strict"} <= self.options, self.options)

    def test_every_make_names_the_makefiles_targets_and_variables(self):
        for forge, lines in self.forges.items():
            with self.subTest(forge=forge):
                calls = make_calls(lines)
                self.assertGreaterEqual(len(calls), 2, lines)
                for call in calls:
                    for target in call.targets:
                        self.assertIn(target, self.targets, "%s: make %s" % (forge, target))
                    for variable in call.variables:
                        self.assertIn(variable, self.variables, "%s: %s=" % (forge, variable))
                # The build first, then the check, which fails the job when a module fails.
                self.assertEqual([call.targets for call in calls][-2:], [[], ["check"]], forge)

    def test_check_writes_junit_and_sarif_with_options_check_takes(self):
        for forge, lines in self.forges.items():
            with self.subTest(forge=forge):
                [check] = [call for call in make_calls(lines) if call.targets == ["check"]]
                words = shlex.split(check.variables["CHECK_OPTIONS"])
                for word in words:
                    if word.startswith("-"):
                        self.assertIn(word, self.options, forge)
                self.assertIn("--junit", words)
                self.assertIn("--sarif", words)
                written = dict(zip(words[::2], words[1::2]))
                # Each forge is handed what check writes.
                if forge == GITHUB:
                    [upload] = [step for step in self.github_steps
                                if step.get("uses", "").startswith("github/codeql-action/upload-sarif@")]
                    self.assertEqual(upload["with"]["sarif_file"], "gauge/" + written["--sarif"])
                    self.assertEqual(self.github_job["permissions"]["security-events"], "write")
                else:
                    self.assertEqual(self.gitlab["artifacts"]["reports"]["junit"], written["--junit"])
                    self.assertIn(written["--sarif"], self.gitlab["artifacts"]["paths"])

    def test_make_is_installed_before_the_first_make(self):
        for forge, lines in self.forges.items():
            with self.subTest(forge=forge):
                first_make = next(i for i, line in enumerate(lines) if make_calls([line]))
                self.assertTrue(any(re.search(r"apt-get install .*\bmake\b", line) for line in lines[:first_make]),
                                forge)

    def test_github_runs_make_in_the_gauges_checkout(self):
        [gauge] = [step for step in self.github_steps if step.get("uses", "").startswith("actions/checkout@")
                   and "repository" not in step.get("with", {})]
        for step in self.github_steps:
            if "run" in step and make_calls([step["run"]]):
                self.assertEqual(step["working-directory"], gauge["with"]["path"], step)

    def test_new_gauge_puts_them_where_the_forges_look(self):
        folder = os.path.join(SCRATCH, "ci gauge")
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run(["sh", os.path.join(KIT, "kit", "new-gauge.sh"), "Ciro", folder], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        for name in (GITHUB, GITLAB):
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                text = file.read()
            self.assertNotIn("@NAME@", text, name)
            self.assertEqual(yaml.safe_load(text) is not None, True, name)
        with open(os.path.join(folder, GITHUB), encoding="utf-8") as file:
            self.assertEqual(yaml.safe_load(file)["name"], "Ciro check")


if __name__ == "__main__":
    if "--" not in sys.argv or sys.argv.index("--") != 3:
        sys.exit(__doc__)
    KIT, SCRATCH = (os.path.abspath(path) for path in sys.argv[1:3])
    PANELHOST = sys.argv[4:]
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
