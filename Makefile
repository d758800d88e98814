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
# The build says only what the compiler and the commands print, and each
# target ends with a line of what it made and where; VERBOSE=1 shows the
# configure's words, the build's progress and every command.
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
# so twice as many run at once as there are cores to build with, and four
# more: the two fuzz lanes and the long tests' waits leave room.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 + 4 )))
# The version the archives are named with, set in CMakeLists.txt's project()
# and written by the configure into the build folder (empty before one).
VERSION = $(firstword $(file <$(BUILD_DIR)/project-version.txt))
# The folder's generator: Ninja for a new build folder when it is installed (it
# is one of scripts/install-deps.sh's packages), else Make; a folder keeps the
# generator it was made with.
GENERATOR = $$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo 'Unix Makefiles')
# The builds of the build's own builds (the generators, the native unit tests,
# the fuzzers) run as many jobs as the build.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)

# $(call cmake-build,[TARGET...]): the build, or TARGETs of it; Ninja's progress
# lines only with VERBOSE.
define cmake-build
cmake --build "$(BUILD_DIR)" -j$(JOBS)$(if $(1), --target $(1))$(if $(VERBOSE),, $$(test -f "$(BUILD_DIR)/build.ninja" && echo '-- --quiet'))
endef

.PHONY: all deps configure gauges build test demo clean

all: gauges

deps:
	@scripts/install-deps.sh

# $(call cmake-configure,SOURCE,BUILD,OPTIONS): runs CMake on a new build folder,
# and again whenever OPTIONS differ from those it was last run with (kept in
# BUILD/make-options), so a changed option takes effect without `make clean`.
# Changes to the CMake files themselves the build notices on its own. OPTIONS
# hold no path of this folder (CMake makes the relative ones absolute), so
# they are the same wherever the folder is. What CMake says goes to
# BUILD/configure.log, shown when it fails (always with VERBOSE); its warnings
# and errors show as they come.
define cmake-configure
@mkdir -p "$(2)"
@echo '$(3)' | cmp -s - "$(2)/make-options" && test -f "$(2)/CMakeCache.txt" || \
	{ cmake -S "$(1)" -B "$(2)" $(3) $$(test -f "$(2)/CMakeCache.txt" || echo -G "$(GENERATOR)") \
		$(if $(VERBOSE),,>"$(2)/configure.log" || { cat "$(2)/configure.log"; false; }) && \
		echo '$(3)' >"$(2)/make-options"; }
endef

CONFIGURE_OPTIONS := -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
	-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGAUGE_OUTPUT_DIR=dist -DGAUGE_WERROR=$(GAUGE_WERROR)

configure: deps
	$(call cmake-configure,.,$(BUILD_DIR),$(CONFIGURE_OPTIONS))

gauges: configure
	@$(call cmake-build,gauges)
	@echo "made Quillet.gau and Brenlow.gau in $(DIST_DIR)"

# The tests' SARIF validator as well, which only the build with the tests needs.
build: configure
	@scripts/install-deps.sh --tests
	@$(call cmake-build)
	@echo "made the modules in $(DIST_DIR), panelhost in $(BUILD_PATH)/host and the tests in $(BUILD_PATH)"

# CTest's summary closes the output.
test: build fuzz-build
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
	@$(call cmake-build,gauges panelhost)
	@$(call cmake-build,demo)
	@echo; echo "Open the reports in a browser:"; \
		for scenario in $(DEMO_SCENARIOS); do echo "  $(DEMO_DIR)/$$scenario/report.html"; done

# The README's pictures of the gauges, drawn by panelhost preview at three times their size,
# the top of a report as headless Chromium draws it, and the live window.
.PHONY: screenshots
screenshots: configure
	@$(call cmake-build,gauges panelhost)
	@$(call cmake-build,screenshots)
	@echo "drew the pictures in $(CURDIR)/docs/screenshots"

# Each module weighed against its floor (build/floor/).
.PHONY: bench
bench: configure
	@$(call cmake-build,gauges floors panelhost)
	@$(call cmake-build,bench)

# docs/commands.md from host/panelhost/command_table.cpp, as panelhost prints it.
.PHONY: docs
docs: configure
	@$(call cmake-build,panelhost)
	@$(call cmake-build,docs)
	@echo "made docs/commands.md from the command table"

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
	@echo "removed $(BUILD_PATH) and what the build made in $(DIST_DIR)"

# A folder with a working gauge of one's own (kit/template): its own build on
# this repository's frame and module rules, its own README and Makefile.
.PHONY: new-gauge panelhost
new-gauge:
	@kit/new-gauge.sh "$(NAME)" "$(DIR)"

panelhost: configure
	@$(call cmake-build,panelhost)
	@echo "made panelhost.exe in $(BUILD_PATH)/host (./panelhost runs it)"

# The two archives of a release, named with the version, into dist/ beside the
# modules: Brenlow-Quillet-VERSION.zip for pilots, panelhost-VERSION-windows.zip
# for gauge makers on Windows (see release/CMakeLists.txt).
.PHONY: release
release: configure
	@$(call cmake-build,release)
	@version=$$(cat "$(BUILD_DIR)/project-version.txt") && \
		echo "made Brenlow-Quillet-$$version.zip and panelhost-$$version-windows.zip in $(DIST_DIR)"

# The readers of panelhost's inputs (a module's image and records with the
# judgement every command makes of it, panel files, scenarios, the face
# tool's PNG pictures) and Brenlow's wave parser, fuzzed natively with clang's
# libFuzzer (tests/fuzz), each seeded with the repository's own files. A run
# gathers what it finds in $(FUZZ_DIR)/corpus-NAME and leaves the committed
# seeds be; a crash is saved in $(FUZZ_DIR) and fails the target.
FUZZ_DIR := $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 300
FUZZERS := wave_parser module_image scenario_file face_png panel_file
# make test's short run is two CTest tests (cmake/Fuzzers.cmake), beside the others.

.PHONY: fuzz fuzz-build

# A build of its own in $(FUZZ_DIR), configured by the main build's target fuzzers (cmake/Fuzzers.cmake).
fuzz-build: configure
	@$(call cmake-build,fuzzers)
	@echo "made the fuzzers in $(BUILD_PATH)/fuzz"

# Every fuzzer at once, one a core. The modules' fixtures seed the module
# fuzzer too when a full build has made them.
fuzz: gauges fuzz-build
	$(call run-fuzzers,,$(foreach fuzzer,$(FUZZERS),"$(fuzzer)=$(FUZZ_SECONDS)"))

# $(call run-fuzzers,[--short],LANES): tests/fuzz/run_fuzzers.sh with this build's folders.
define run-fuzzers
@sh "$(CURDIR)/tests/fuzz/run_fuzzers.sh" $(1) "$(CURDIR)" "$(BUILD_PATH)" "$(BUILD_PATH)/fuzz" $(2)
endef
