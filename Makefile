# make        builds the gauge modules into dist/
# make test   builds everything and runs every test
# make demo   runs the gauges in the stand-in host and shows what they do
# make fuzz   fuzzes the wave parser with libFuzzer for FUZZ_SECONDS (300)
#
# Each target first installs any Debian package the build needs (as root), so
# on a fresh machine these commands are the whole set-up.

BUILD_DIR ?= build
DIST_DIR := $(CURDIR)/dist
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WINE_RUN := $(CURDIR)/cmake/run-under-wine.sh $(CURDIR)/$(BUILD_DIR)/wineprefix

.PHONY: all deps configure gauges build test demo clean

all: gauges

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake \
		-DCMAKE_BUILD_TYPE=Release -DGAUGE_OUTPUT_DIR=$(DIST_DIR)

gauges: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target gauges

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The short fuzz run comes first so that CTest's summary closes the output.
test: build
	$(call fuzz-wave-parser,$(FUZZ_SMOKE_SECONDS))
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

demo: build
	$(WINE_RUN) $(BUILD_DIR)/host/panelhost.exe trim-sweep $(DIST_DIR)/Quillet.gau

clean:
	rm -rf $(BUILD_DIR) $(DIST_DIR)

# The wave parser, fuzzed natively with clang's libFuzzer (tests/fuzz). The run
# gathers what it finds in $(FUZZ_DIR)/corpus and leaves the committed seeds be;
# a crash is saved in $(FUZZ_DIR) and fails the target.
FUZZ_DIR := $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 25

.PHONY: fuzz fuzz-build

fuzz-build: deps
	@test -f $(FUZZ_DIR)/CMakeCache.txt || cmake -S tests/fuzz -B $(FUZZ_DIR) \
		-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j$(JOBS)

test: fuzz-build

fuzz: gauges fuzz-build
	$(call fuzz-wave-parser,$(FUZZ_SECONDS))

# $(call fuzz-wave-parser,SECONDS): seeded with the built warning sound as well.
define fuzz-wave-parser
mkdir -p $(FUZZ_DIR)/corpus
cp $(BUILD_DIR)/gear_lights/gear_warning.wav $(FUZZ_DIR)/corpus/
$(FUZZ_DIR)/wave_parser_fuzz -dict=tests/fuzz/wave.dict -timeout=10 -max_total_time=$(1) -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus tests/fuzz/corpus
endef
