# The two commands of the README: `make run` and `make test` (the whole
# suite, then the unit, GL and fuzz-corpus tests again with sanitizers); and
# `make fuzz`, which fuzzes every target for FUZZ_SECONDS each (or only
# FUZZ_TARGETS, e.g. FUZZ_TARGETS="csv png").
BUILD ?= build
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)

.PHONY: run test build deps fuzz

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD)

test: build
	@JOBS=$(JOBS) bash scripts/run-tests.sh $(BUILD) $(SANITIZE_BUILD)

fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DTARNEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
