# make       installs missing Debian packages, then builds build/vornctl
# make test  checks which folders include which, builds the program, the tests
#            and the benchmarks, then runs every test
# make bench builds the benchmarks, which are run by hand: build/bench/<name>
# make fuzz  builds the fuzz targets with clang in build-fuzz/ and runs each
#            for FUZZ_SECONDS (only those in FUZZ_TARGETS, when given)
BUILD_DIR := build
FUZZ_DIR := build-fuzz
# The clang whose libFuzzer and sanitizers scripts/install-deps --fuzz installs.
FUZZ_LLVM := /usr/lib/llvm-16/bin
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build layers test bench fuzz clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Needs no build: it reads the includes of src/.
layers:
	@./scripts/check-layers .

# The benchmarks are built too, so that one the code has moved away from
# fails here instead of when someone next runs it.
test: layers build bench
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: configure
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

fuzz:
	@./scripts/install-deps --fuzz
	@test -f $(FUZZ_DIR)/build.ninja || cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=$(FUZZ_LLVM)/clang++ -DVORN_FUZZ=ON
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(if $(FUZZ_TARGETS),$(FUZZ_TARGETS:=_fuzz),fuzz_targets)
	@ASAN_SYMBOLIZER_PATH=$(FUZZ_LLVM)/llvm-symbolizer tests/fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
