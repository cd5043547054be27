# Thin wrapper around CMake. `make test` and `make demo` work on a fresh Debian 12.
# Under CI=true, `make test` also runs `make ci`: the formatting check, a build without the
# window (no Qt in the core and the command line) with its tests, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer whose whole suite runs as an ordinary user.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS = --output-on-failure -j $(JOBS) --timeout 900
# Build steps print what they do and, on failure, their errors in full (VERBOSE=1: everything).
QUIET = bash scripts/quiet.sh
MAKEFLAGS += --no-print-directory
# ccache: paths inside the tree are hashed relative to it and the build folder is left out of
# the hash, so builds in different folders with the same flags share their objects.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
# Without these, ccache does not cache what is compiled over a precompiled header (see
# VOCARTA_FAST_BUILD in CMakeLists.txt); no source uses __DATE__ or __TIME__.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros

.PHONY: all deps configure build test ci ci-format ci-nowindow ci-sanitize demo bench run clean \
        install

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@$(QUIET) "Настройка сборки $(BUILD)" $(BUILD)/configure.log \
	    cmake -S . -B $(BUILD) -DVOCARTA_WERROR=ON $(CMAKE_FLAGS)

build: configure
	@$(QUIET) "Сборка $(BUILD)" $(BUILD)/build.log cmake --build $(BUILD) -j $(JOBS)
	@for p in vocarta vocarta-cli; do \
	    [ -x $(BUILD)/apps/$$p ] && echo "Собрано: $(BUILD)/apps/$$p"; done; true

test: build
	@cd $(BUILD) && ctest $(CTEST_FLAGS)
	@bash scripts/skipped-tests.sh $(BUILD)
ifeq ($(CI),true)
	@$(MAKE) ci
endif

ci: ci-format ci-nowindow ci-sanitize

# How each voice's pitch and speed answer eSpeak's settings depends on eSpeak and its voices,
# not on how this program was built: the other builds' tests start from the calibration the
# main build's tests measured (the tests of the measuring itself always measure).
seed-calibration = if [ -d $(BUILD)/tests/cache ]; then mkdir -p $(1)/tests/cache && \
    cp -a $(BUILD)/tests/cache/. $(1)/tests/cache/; fi

ci-format:
	@bash scripts/check-format.sh
	@bash scripts/check-includes.sh

# The build without the window has the flags of the one above, so ccache hands it the objects
# the two share and it compiles next to nothing of its own.
ci-nowindow:
	@$(MAKE) build BUILD=$(BUILD)-nowindow CMAKE_FLAGS="-DVOCARTA_BUILD_WINDOW=OFF"
	@bash scripts/check-no-qt.sh $(BUILD)-nowindow
	@$(call seed-calibration,$(BUILD)-nowindow)
	@# Its vocarta-cli is made of the same objects as the one above, so the suites that only
	@# run that program (end-to-end, faults) would repeat what the main build's tests did; so
	@# would the tests that measure every voice afresh.
	@cd $(BUILD)-nowindow && ctest $(CTEST_FLAGS) -LE '^(e2e|fault)$$' \
	    -E '^EspeakEngineMeasuringTest\.'
	@bash scripts/skipped-tests.sh $(BUILD)-nowindow

# The sanitizers' own flags are in cmake/sanitizers.cmake.
ci-sanitize:
	@$(MAKE) build BUILD=$(BUILD)-sanitize \
	    CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DVOCARTA_SANITIZE=ON"
	@$(call seed-calibration,$(BUILD)-sanitize)
	@bash scripts/test-as-user.sh $(BUILD)-sanitize $(CTEST_FLAGS)
	@bash scripts/skipped-tests.sh $(BUILD)-sanitize

demo: build
	@bash scripts/demo.sh $(BUILD)

bench: deps
	@$(QUIET) "Настройка сборки $(BUILD)-bench" $(BUILD)-bench/configure.log \
	    cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVOCARTA_BUILD_BENCH=ON \
	    -DVOCARTA_BUILD_TESTS=OFF
	@$(QUIET) "Сборка $(BUILD)-bench" $(BUILD)-bench/build.log \
	    cmake --build $(BUILD)-bench -j $(JOBS)
	@bash scripts/bench.sh $(BUILD)-bench

# `make install PREFIX=~/.local` (default /usr/local; DESTDIR is honoured for packaging).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Started from the home folder, as the desktop menu starts it: the window's pickers open
# there and nothing it writes lands in the source tree.
run: build
	@cd "$$HOME" && exec "$(abspath $(BUILD))/apps/vocarta"

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-nowindow $(BUILD)-sanitize
