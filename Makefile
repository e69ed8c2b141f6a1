# Set-up in one command: `make run` or `make test` installs what is missing, configures,
# builds and then starts the program or runs every test.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# ccache hits across clones (CI, worktrees) need paths relative to the project root.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test sanitize bench format tidy clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORVEL_WERROR=ON $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/quorvel

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite under AddressSanitizer (leak checks included) and UndefinedBehaviorSanitizer,
# in a build directory of its own; kept out of `make test` because it is several times slower.
# Debug information keeps the reports readable; -O2 keeps the matching tests fast enough.
# Warnings are policed by the ordinary build: g++'s sanitizer instrumentation can raise
# false -Wmaybe-uninitialized/-Wstringop-* warnings, which must not fail this one.
SANITIZE_DIR ?= build-sanitize
SANITIZE_ENV := QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

$(SANITIZE_DIR)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=OFF -DQUORVEL_SANITIZE=ON $(CMAKE_FLAGS)

sanitize: deps $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	scripts/run-benchmarks $(BUILD_DIR)

# clang-tidy over every source with the checks in .clang-tidy; fails on any finding.
tidy: build
	scripts/install-deps --dev-tools
	scripts/run-tidy $(BUILD_DIR)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
