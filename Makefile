# Front door: `make run` builds and starts the installation, `make test` builds and
# runs every test. Both install the Debian packages they need first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS       ?= $(shell nproc)
# -noreset: the server would otherwise reset whenever its last client leaves,
# refusing connections meanwhile, so a test starting just then could fail.
XVFB       := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"
# Mesa's software renderer for every headless run.
export LIBGL_ALWAYS_SOFTWARE := 1
export GDK_BACKEND := x11
export NO_AT_BRIDGE := 1

.PHONY: deps build run test test-asan bench fuzz clean

deps:
	@bash tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The whole installation: vorn, mocapview and vorn-listen (under Xvfb with
# screenshots in build/screenshots/ when there is no display).
run: build
	@bash tools/run-installation.sh $(BUILD)

test: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure -j $(JOBS)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZEVALON_SANITIZE=ON -DZEVALON_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(XVFB) ctest --output-on-failure -j $(JOBS)

bench: build
	@set -e; for b in $(BUILD)/bench/*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; $(XVFB) "$$b"; done

# Every libFuzzer harness in turn, FUZZ_SECONDS each; non-zero on any finding.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DZEVALON_FUZZ=ON -DZEVALON_TESTS=OFF -DZEVALON_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/run-fuzzers.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
