# make demo: set up, build the module and run the example part.
# make test: set up, build and run every test (ctest, then pytest).
BUILD ?= build
PYTHON := /usr/bin/python3
JOBS ?= $(shell nproc)
# CI's builds fail on a warning in our own sources.
WERROR ?= $(if $(CI),ON,OFF)
# CI's ctest runs each test binary as four processes (GoogleTest shards), not one process per case,
# which costs more to start than most cases take; a developer's build keeps a ctest test per case.
SHARDS ?= $(if $(CI),4,0)
# CI builds no benchmarks (they are timed by hand, not tested); `make bench` builds them.
BENCH ?= $(if $(CI),OFF,ON)

.PHONY: setup build demo test instrumented test-sanitize fuzz fuzz-ci bench clean
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD := $(SANITIZE_BUILD)
FUZZ_SECONDS ?= 60

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DPython3_EXECUTABLE=$(PYTHON) -DNORVE_WERROR=$(WERROR) \
	  -DNORVE_TEST_SHARDS=$(SHARDS) -DNORVE_BENCH=$(BENCH) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The demo needs only the extension module, the layers it links and the module's type stubs (so
# that a type checker on PYTHONPATH=python sees the module), not the tests and benchmarks.
demo: setup
	@cmake -S . -B $(BUILD) -G Ninja -DPython3_EXECUTABLE=$(PYTHON) -DNORVE_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target norve_stubs
	PYTHONPATH=python $(PYTHON) examples/part.py

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	PYTHONPATH=python NORVE_BUILD_DIR=$(abspath $(BUILD)) CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) \
	  $(PYTHON) -m pytest -q tests/python; rc=$$?; \
	  [ $$rc -eq 0 ] || [ $$rc -eq 5 ]

# One instrumented build serves the sanitizer tests and the fuzzers: clang 16 with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, the kernel, its GoogleTest suites, the
# libFuzzer targets and the binding's library (compiled for clang's warnings), in $(SANITIZE_BUILD).
instrumented:
	@bash scripts/setup.sh fuzz
	@# A folder configured by another compiler cannot be switched to clang in place.
	@[ ! -f $(SANITIZE_BUILD)/CMakeCache.txt ] || grep -q 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-16' \
	  $(SANITIZE_BUILD)/CMakeCache.txt || rm -rf $(SANITIZE_BUILD)
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DNORVE_FUZZ=ON \
	  -DNORVE_TESTS=ON -DPython3_EXECUTABLE=$(PYTHON) -DNORVE_WERROR=$(WERROR) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# The kernel's GoogleTest suites under the sanitizers.
test-sanitize: instrumented
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS, JOBS at a time, from the seeds fuzz_seeds writes and the
# corpus kept in $(SANITIZE_BUILD)/corpus.
fuzz: instrumented
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

# The short run CI makes of every target.
fuzz-ci:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=20

bench: BENCH := ON
bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
