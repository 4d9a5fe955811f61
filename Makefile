# The two everyday commands: `make demo` and `make test`. JOBS sets the
# number of parallel build and test jobs (default: every core).
BUILD ?= build/main
SAN_BUILD ?= build/sanitize
JOBS ?= $(shell nproc)
# Extra settings for the build trees' configuration, e.g. -DKEVR_WERROR=ON.
CMAKE_ARGS ?=
DEMO_LOG = $(abspath $(BUILD))/demo-build.log

.PHONY: all build demo test test-sanitize bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The demo builds quietly: the build's output goes to a log file that is
# kept, and standard error gets a line per tenth of the build done; when the
# build fails, its last lines and the log's name.
SHELL := /bin/bash
demo:
	@mkdir -p $(BUILD)
	@echo "make demo: building in $(BUILD); the build's output goes to $(DEMO_LOG)" >&2
	@set -o pipefail; \
	if ! { cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build $(BUILD) -j $(JOBS); } 2>&1 \
	    | tee $(DEMO_LOG) \
	    | awk 'BEGIN { next_p = 10 } match($$0, /^\[ *[0-9]+%\]/) { p = substr($$0, RSTART + 1, RLENGTH - 3) + 0; \
	             if (p >= next_p) { printf "make demo: %d%% built\n", p; next_p = p - p % 10 + 10; fflush() } }' >&2; then \
	  tail -n 20 $(DEMO_LOG) >&2; \
	  echo "make demo: the build failed; its whole output is in $(DEMO_LOG)" >&2; \
	  exit 1; \
	fi
	@echo "make demo: built; the demo's databases are made in $(BUILD)/demo" >&2
	@./demo/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKEVR_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKEVR_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && KEVR_LIB=$(CURDIR)/build/bench/kevrlib/ "$$b"; done

# Fuzz targets of the file readers: a clang build of its own, each target run
# for FUZZ_SECONDS (in parallel).
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEVR_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -include utility" >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kevr_fuzz_all
	./fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Removes every build tree (build/), the demo's databases in build/main/demo
# among them; databases made elsewhere (db/ of the README) stay.
clean:
	rm -rf build
