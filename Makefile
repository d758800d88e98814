# make        builds the gauge modules into dist/
# make test   builds everything and runs every test
# make demo   runs the gauges in the stand-in host and shows what they do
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

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

demo: build
	$(WINE_RUN) $(BUILD_DIR)/host/panelhost.exe trim-sweep $(DIST_DIR)/Quillet.gau

clean:
	rm -rf $(BUILD_DIR) $(DIST_DIR)
