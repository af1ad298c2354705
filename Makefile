# make       installs missing Debian packages, then builds build/vornctl
# make test  builds and runs every test
# make bench builds and runs the benchmarks
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_decode
	@$(BUILD_DIR)/bench_decode

clean:
	rm -rf $(BUILD_DIR)
