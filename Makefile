# Everything a fresh Debian machine needs: `make demo` runs the example game,
# `make check` builds and runs every test. Both install missing packages first.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 10
# make fuzz-long: time per target, the folder outside the tree that keeps the
# corpora between runs, and the fuzzing processes per target.
FUZZ_LONG_SECONDS ?= 600
FUZZ_CORPUS ?= $(HOME)/.cache/qora-fuzz
FUZZ_JOBS ?= $(JOBS)
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The browser build (Debian's emscripten) and its headless-browser tests.
WEB ?= build-web
# Debian's emscripten runs its tools with node, which finds their modules
# there when node is not Debian's own.
WEB_ENV = NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
WEB_PORT ?= 8025

.PHONY: web web-deps web-test web-demo
.PHONY: all deps build check check-switch unit-alone release layers demo docs package package-test sanitize fuzz fuzz-build fuzz-long bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Warnings are errors here (and in CI); a plain build keeps them warnings.
check: deps $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DQORA_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit-test binary alone, in one process, in a shuffled order, twice:
# every subsystem's reset must leave nothing behind for the next test.
unit-alone: build
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $(BUILD)/tests/unit_tests --gtest_shuffle --gtest_repeat=2 \
	    --gtest_brief=1

# A Release build with the default options, as packagers build it.
release: deps
	cmake -S . -B $(BUILD)-release -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD)-release -j $(JOBS)

# No file includes a header of a later layer.
layers:
	@scripts/check-layers

# The suite with the interpreter's portable switch dispatch (no computed goto).
check-switch: deps
	cmake -S . -B $(BUILD)-switch -G Ninja -DQORA_SWITCH_DISPATCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-switch -j $(JOBS)
	cd $(BUILD)-switch && ctest --output-on-failure -j $(JOBS)

# Runs the example in a window, or headless when no display can be opened.
# Builds only what the demo needs: the run-time, qasm, qgfx, the demo game
# and its assets.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target qora examples
	@scripts/run-demo $(BUILD)

# Copies the built-in reference, README.md's list of built-ins not built yet
# and the key-code table, which the build makes, into the source tree, and
# draws the README's pictures of the demo again.
docs: build
	cmake -DMODE=update -DSOURCE=. -DGENERATED=$(BUILD)/docs -P cmake/BuiltinDocs.cmake
	cmake -DMODE=update -DMADE=$(BUILD)/docs/keys.md -DCOPY=docs/keys.md -P cmake/DocCopy.cmake
	scripts/demo-pictures $(BUILD) docs/images

# A Debian package of the run-time, the tools, the docs and the manual pages.
package: release
	cd $(BUILD)-release && cpack -G DEB

# The package installed into a scratch root (dpkg -x, no root needed) runs
# the example with the installed qora.
package-test: package
	scripts/package-test $(BUILD)-release

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer;
# any finding ends the test that met it.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DQORA_SANITIZE=ON -DQORA_WERROR=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && $(SANITIZER_OPTIONS) ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS from its seeds.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DQORA_FUZZ=ON -DQORA_TESTS=OFF -DQORA_WERROR=OFF \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD)-fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzzers $(BUILD)-fuzz $(FUZZ_SECONDS)

# Every target for FUZZ_LONG_SECONDS on FUZZ_JOBS processes, its corpus kept
# in FUZZ_CORPUS (outside the tree) from one run to the next.
fuzz-long: fuzz-build
	scripts/run-fuzzers $(BUILD)-fuzz $(FUZZ_LONG_SECONDS) $(FUZZ_CORPUS) $(FUZZ_JOBS)

bench: build
	bench/run-all $(BUILD)

# emscripten, chromium and node (install-deps web), then zlib and minizip
# compiled from Debian's source package into $(WEB)/zlib.
web-deps:
	@scripts/install-deps web
	@$(WEB_ENV) scripts/web-libs $(WEB)

$(WEB)/build.ninja: | web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release

# $(WEB)/qora.html, qora.js and qora.wasm, with the page's script and style.
web: web-deps $(WEB)/build.ninja
	$(WEB_ENV) cmake --build $(WEB) -j $(JOBS)

# puppeteer-core from web/package-lock.json (it never downloads a browser).
web/node_modules/.installed: web/package.json web/package-lock.json
	@scripts/install-deps web
	cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	touch $@

# The demo and the program tests in headless Chromium, against the desktop
# build's qasm and qora.
web-test: web web/node_modules/.installed $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target qora qasm qpack qora-bundle demo_game
	node web/test/run-tests.js --web $(WEB) --native $(BUILD)

# Serves the page with the example game on 127.0.0.1 and prints its address.
WEB_DEMO_FILES = demo.fpg song.ogg small.fnt big.fnt coin.wav hit.wav zap.wav hum.wav
web-demo: web $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target demo_game
	mkdir -p $(WEB)/demo
	cd $(BUILD)/examples/demo && cp demo.qor $(WEB_DEMO_FILES) $(CURDIR)/$(WEB)/demo/
	node web/serve.js $(WEB) $(WEB_PORT) demo/demo.qor $(addprefix demo/,$(WEB_DEMO_FILES))

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-release $(BUILD)-switch $(WEB)
