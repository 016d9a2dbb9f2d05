# Entry point on a Debian 12 machine: `make test` and `make run` install what is
# missing, configure and build both presets, then test or run the program.
SHELL := /bin/bash

PACKAGES := cmake ninja-build g++ g++-mingw-w64-x86-64 mingw-w64-tools wine wine64 \
            xvfb x11-utils xdotool imagemagick googletest libgtest-dev libbenchmark-dev \
            locales fonts-wqy-microhei mawk gawk coreutils

# Wine: a private prefix, code page 936 through the Chinese locale, no prompts for
# the Mono and Gecko add-ons, and quiet.
export WINEPREFIX := $(CURDIR)/build/wineprefix
export WINEDEBUG := -all
export WINEDLLOVERRIDES := mscoree,mshtml=
export LC_ALL := zh_CN.UTF-8

.PHONY: all test stress run build deps native win64 clean

all: build

test: build
	@tools/run-tests.sh

stress: build
	@tools/run-stress.sh

run: build
	@tools/run-program.sh

build: deps native win64

deps:
	@tools/install-deps.sh $(PACKAGES)

native:
	@[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
	@cmake --build --preset native

win64:
	@[ -f build/win64/build.ninja ] || cmake --preset win64 >/dev/null
	@cmake --build --preset win64

clean:
	rm -rf build
