# Entry point on a Debian 12 machine: `make test` and `make run` install what is
# missing, configure and build the presets, then test or run the program.
SHELL := /bin/bash

PACKAGES := cmake ninja-build g++ g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 \
            xvfb x11-utils xdotool imagemagick googletest libgtest-dev \
            locales fonts-wqy-microhei mawk gawk coreutils fonts-wine python3 clang libclang-rt-14-dev \
            clang-format

# Wine: a private prefix, code page 936 through the Chinese locale, no prompts for
# the Mono and Gecko add-ons, and quiet.
export WINEPREFIX := $(CURDIR)/build/wineprefix
export WINEDEBUG := -all
export WINEDLLOVERRIDES := mscoree,mshtml=
export LC_ALL := zh_CN.UTF-8

.PHONY: all test stress run fuzz build deps native sanitize tsan win64 clean dist dist-check \
        format format-check

all: build

test: build
	@tools/run-tests.sh

stress: build
	@tools/run-stress.sh

# Only the program and the driver that runs it where there is no display.
run: deps
	@[ -f build/win64/build.ninja ] || cmake --preset win64 >/dev/null
	@cmake --build --preset win64 --target TxtDedup e2e_test
	@tools/run-program.sh

# Each fuzz target for FUZZ_SECONDS (default 60) seconds; fails on any finding.
fuzz: deps
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@tools/run-fuzz.sh

build: deps native sanitize tsan win64

deps:
	@tools/install-deps.sh $(PACKAGES)

native:
	@[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
	@cmake --build --preset native

sanitize:
	@[ -f build/sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize

tsan:
	@[ -f build/tsan/build.ninja ] || cmake --preset tsan >/dev/null
	@cmake --build --preset tsan

win64:
	@[ -f build/win64/build.ninja ] || cmake --preset win64 >/dev/null
	@cmake --build --preset win64

# The C++ sources against the root .clang-format: format-check lists what differs (make
# test runs it), format rewrites it.
format: deps
	@tools/format-sources.sh fix

format-check: deps
	@tools/format-sources.sh check

# The portable download dist/TxtDedup-<version>-win64.zip, and the proof that two
# clean clones build it byte for byte the same.
dist: deps
	@tools/make-dist.sh

dist-check: deps
	@tools/dist-check.sh

clean:
	rm -rf build dist

# Times the job against other line-dedup tools: build/bench/bench.md and bench.png.
# Shorter runs: BENCH_SIZES, BENCH_RUNS, BENCH_SLOW_PEERS_MAX_LINES (tools/bench/run-bench.sh).
BENCH_PACKAGES := john time gnuplot-nox
.PHONY: bench
bench: deps native
	@tools/install-deps.sh $(BENCH_PACKAGES)
	@tools/bench/run-bench.sh
