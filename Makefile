# The two commands of the README: `make run`, which builds only the viewer
# and the screenshot tool the demo needs, and `make test` (the viewer with
# its end-to-end and memory-limit tests, then the unit, GL and fuzz-corpus
# tests from a second build with sanitizers, and the benchmarks:
# scripts/run-tests.sh); `make build-all`, which builds everything in the
# first build folder; `make fuzz`, which fuzzes every target for
# FUZZ_SECONDS each (or only FUZZ_TARGETS, e.g. FUZZ_TARGETS="csv png");
# `make install` and `make uninstall` (under PREFIX), and `make package`
# (build/tarnel_*.deb).
BUILD ?= build
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Installing where the user may not write asks sudo for that step alone, so
# the build folder stays the user's.
SUDO = $(if $(shell mkdir -p $(PREFIX) 2>/dev/null && test -w $(PREFIX) && echo yes),,sudo)

.PHONY: run test build build-tests build-all configure deps fuzz install uninstall package

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnel tarnel-screenshot

build-tests: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnel tarnel-screenshot tests_e2e tests_limits

build-all: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD)

# The suite needs call stacks with file:line, not a debugger's variables:
# its build has line tables only (the setting stays in the build folder).
test: CONFIGURE_FLAGS = -DTARNEL_DEBUG_INFO=lines
test: build-tests
	@JOBS=$(JOBS) bash scripts/run-tests.sh $(BUILD) $(SANITIZE_BUILD)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnel
	@$(SUDO) cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last `make install` from this build folder put in place,
# and the documentation folder it made.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@xargs -r -d '\n' $(SUDO) rm -fv < $(BUILD)/install_manifest.txt
	@doc=$$(sed -n 's|/README.md$$||p' $(BUILD)/install_manifest.txt); \
	  [ -z "$$doc" ] || $(SUDO) rmdir --ignore-fail-on-non-empty "$$doc/docs" "$$doc"
	@$(SUDO) rm -f $(BUILD)/install_manifest.txt

package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnel
	@cd $(BUILD) && cpack -G DEB

fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DTARNEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
