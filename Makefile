# Everything a fresh Debian machine needs: `make demo` runs the example game,
# `make check` builds and runs every test. Both install missing packages first.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 10

.PHONY: all deps build check check-switch demo sanitize fuzz bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The suite with the interpreter's portable switch dispatch (no computed goto).
check-switch: deps
	cmake -S . -B $(BUILD)-switch -G Ninja -DQORA_SWITCH_DISPATCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-switch -j $(JOBS)
	cd $(BUILD)-switch && ctest --output-on-failure -j $(JOBS)

# Runs the example in a window, or headless when no display can be opened.
demo: build
	@scripts/run-demo $(BUILD)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DQORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS from its seeds.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DQORA_FUZZ=ON -DQORA_TESTS=OFF -DQORA_WERROR=OFF \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	scripts/run-fuzzers $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: build
	bench/run-all $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-switch
