# make        builds the gauge modules into dist/
# make test   builds everything and runs every test
# make demo   runs the gauges in the stand-in host and shows what they do
# make bench  times both modules in the stand-in host and prints a table, kept in build/bench.md
# make screenshots   redraws the pictures in docs/screenshots/ with panelhost preview (and the
#                    top of a report with headless Chromium)
# make docs   writes docs/commands.md, the command reference, again from panelhost's command table
# make fuzz   fuzzes panelhost's input readers and the wave parser with libFuzzer, FUZZ_SECONDS (300) each
# make new-gauge NAME=Name DIR=path   starts a gauge of your own in DIR, built outside this repository
# make panelhost   builds just panelhost (the gauges made with new-gauge use it)
# make clean  removes what the build made: the build folder, the two modules and the release archives
# make release     writes the release archives into dist/: the gauges for pilots, panelhost for gauge makers
#
# Any folder works, whatever blanks or letters its path holds: every path is quoted.
# Each target first installs any Debian package the build needs (as root), so
# on a fresh machine these commands are the whole set-up.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
# ON turns every compiler warning into an error (.ci/run does).
GAUGE_WERROR ?= OFF
# The build folder as an absolute path; BUILD_DIR may be relative or absolute.
BUILD_PATH := $(if $(filter /%,$(firstword $(BUILD_DIR))),$(BUILD_DIR),$(CURDIR)/$(BUILD_DIR))
DIST_DIR := $(CURDIR)/dist
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests mostly wait (on Wine starting, a paced sound, a hung routine's timeout),
# so twice as many run at once as there are cores to build with.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The version the archives are named with, set in CMakeLists.txt's project()
# and written by the configure into the build folder (empty before one).
VERSION = $(firstword $(file <$(BUILD_DIR)/project-version.txt))

.PHONY: all deps configure gauges build test demo clean

all: gauges

deps:
	@scripts/install-deps.sh

# $(call cmake-configure,SOURCE,BUILD,OPTIONS): runs CMake on a new build folder,
# and again whenever OPTIONS differ from those it was last run with (kept in
# BUILD/make-options), so a changed option takes effect without `make clean`.
# Changes to the CMake files themselves the build notices on its own. OPTIONS
# hold no path of this folder (CMake makes the relative ones absolute), so
# they are the same wherever the folder is.
define cmake-configure
@mkdir -p "$(2)"
@echo '$(3)' | cmp -s - "$(2)/make-options" && test -f "$(2)/CMakeCache.txt" || \
	{ cmake -S "$(1)" -B "$(2)" $(3) && echo '$(3)' >"$(2)/make-options"; }
endef

CONFIGURE_OPTIONS := -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
	-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGAUGE_OUTPUT_DIR=dist -DGAUGE_WERROR=$(GAUGE_WERROR)

configure: deps
	$(call cmake-configure,.,$(BUILD_DIR),$(CONFIGURE_OPTIONS))

gauges: configure
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target gauges

build: configure
	cmake --build "$(BUILD_DIR)" -j$(JOBS)

# The short fuzz run comes first so that CTest's summary closes the output.
test: build fuzz-build
	$(call run-fuzzers,--short,$(FUZZ_SMOKE_LANES))
	cd "$(BUILD_DIR)" && ctest --output-on-failure -j$(TEST_JOBS)

# The demo, the screenshots and the bench are targets of the build
# (cmake/Showcase.cmake), which runs panelhost through the launcher a user
# runs: under Wine in this build's prefix, with the sound it plays captured to
# a file, so no sound card is needed and `run` saves what DirectSound played.
# What each needs is built first by name: a build folder configured before
# these targets existed learns of them then.
DEMO_DIR := $(BUILD_PATH)/demo
DEMO_SCENARIOS := gear_cycle trim_sweep both_gauges

# Builds just the modules and panelhost, then runs the scenarios of scenarios/:
# one line per snapshot here, a report with pictures and sound for each.
demo: configure
	@cmake --build "$(BUILD_DIR)" -j$(JOBS) --target gauges panelhost
	@cmake --build "$(BUILD_DIR)" -j$(JOBS) --target demo
	@echo; echo "Open the reports in a browser:"; \
		for scenario in $(DEMO_SCENARIOS); do echo "  $(DEMO_DIR)/$$scenario/report.html"; done

# The README's pictures of the gauges, drawn by panelhost preview at three times their size,
# the top of a report as headless Chromium draws it, and the live window.
.PHONY: screenshots
screenshots: configure
	@cmake --build "$(BUILD_DIR)" -j$(JOBS) --target gauges panelhost
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target screenshots

# Each module weighed against its floor (build/floor/).
.PHONY: bench
bench: configure
	@cmake --build "$(BUILD_DIR)" -j$(JOBS) --target gauges floors panelhost
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target bench

# docs/commands.md from host/panelhost/command_table.cpp, as panelhost prints it.
.PHONY: docs
docs: configure
	@cmake --build "$(BUILD_DIR)" -j$(JOBS) --target panelhost
	cmake --build "$(BUILD_DIR)" --target docs

# Only what the build made: the build folder (when it is one,
# with CMake's cache or make's options in it; another folder of that name
# stops the clean) and the two modules, then dist/ if nothing else is in it.
clean:
	@if [ -e "$(BUILD_DIR)" ] && [ ! -f "$(BUILD_DIR)/CMakeCache.txt" ] && [ ! -f "$(BUILD_DIR)/make-options" ]; then \
		echo "make clean: $(BUILD_DIR) is not a build folder; nothing was removed" >&2; exit 1; fi
	rm -rf -- "$(BUILD_DIR)"
	rm -f -- "$(DIST_DIR)/Quillet.gau" "$(DIST_DIR)/Brenlow.gau" \
		"$(DIST_DIR)/Brenlow-Quillet-$(VERSION).zip" "$(DIST_DIR)/panelhost-$(VERSION)-windows.zip"
	@rmdir -- "$(DIST_DIR)" 2>/dev/null || true

# A folder with a working gauge of one's own (kit/template): its own build on
# this repository's frame and module rules, its own README and Makefile.
.PHONY: new-gauge panelhost
new-gauge:
	@kit/new-gauge.sh "$(NAME)" "$(DIR)"

panelhost: configure
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target panelhost

# The two archives of a release, named with the version, into dist/ beside the
# modules: Brenlow-Quillet-VERSION.zip for pilots, panelhost-VERSION-windows.zip
# for gauge makers on Windows (see release/CMakeLists.txt).
.PHONY: release
release: configure
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target release

# The readers of panelhost's inputs (a module's image and records with the
# judgement every command makes of it, panel files, scenarios, the face
# tool's PNG pictures) and Brenlow's wave parser, fuzzed natively with clang's
# libFuzzer (tests/fuzz), each seeded with the repository's own files. A run
# gathers what it finds in $(FUZZ_DIR)/corpus-NAME and leaves the committed
# seeds be; a crash is saved in $(FUZZ_DIR) and fails the target.
FUZZ_DIR := $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 300
FUZZERS := wave_parser module_image scenario_file face_png panel_file
# make test's short run, from the seeds alone: two lanes side by side (CI has two cores), 20 s each.
FUZZ_SMOKE_LANES ?= "wave_parser=20" "module_image=10 scenario_file=4 face_png=4 panel_file=2"

.PHONY: fuzz fuzz-build

# A build of its own in $(FUZZ_DIR), configured by the main build's target fuzzers (cmake/Fuzzers.cmake).
fuzz-build: configure
	cmake --build "$(BUILD_DIR)" -j$(JOBS) --target fuzzers

# Every fuzzer at once, one a core. The modules' fixtures seed the module
# fuzzer too when a full build has made them.
fuzz: gauges fuzz-build
	$(call run-fuzzers,,$(foreach fuzzer,$(FUZZERS),"$(fuzzer)=$(FUZZ_SECONDS)"))

# $(call run-fuzzers,[--short],LANES): tests/fuzz/run_fuzzers.sh with this build's folders.
define run-fuzzers
@sh "$(CURDIR)/tests/fuzz/run_fuzzers.sh" $(1) "$(CURDIR)" "$(BUILD_PATH)" "$(BUILD_PATH)/fuzz" $(2)
endef
