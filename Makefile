# Tonalis1: `make run` starts the synthesizer, `make test` runs every test.
# Both first install whatever Debian packages are missing.

BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

FUZZ_SECONDS ?= 60

.PHONY: all build configure run test test-sanitized bench fuzz examples package clean

all: build

configure:
	@scripts/setup.sh
	@cmake -S . -B $(BUILD_DIR) -DTONALIS1_GUI=ON $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the two programs: no test is configured or compiled, so the build
# packages are all it needs. Quiet unless something fails.
run:
	@scripts/setup.sh
	@cmake -S . -B $(BUILD_DIR) -DTONALIS1_GUI=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS) > /dev/null
	@[ -x $(BUILD_DIR)/app/tonalis1 ] || echo "Building Tonalis1; the first time takes a few minutes."
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tonalis1 tonalis1-render > $(BUILD_DIR)/build.log 2>&1 || \
	  { cat $(BUILD_DIR)/build.log; exit 1; }
	@$(BUILD_DIR)/app/tonalis1

test:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD_DIR) -DBUILD_TESTING=ON -DTONALIS1_GUI=ON $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# The engine, patch, renderer, sampler file and window tests once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized:
	@cmake -S . -B $(BUILD_DIR)-sanitized -DTONALIS1_SANITIZE=ON -DTONALIS1_GUI=ON -DBUILD_TESTING=ON $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_DIR)-sanitized -j $(JOBS) --target engine_tests renderer_tests samplerfiles_tests patch_fuzz_replay gui_tests gui_math_tests
	@ctest --test-dir $(BUILD_DIR)-sanitized -L 'core|gui' --output-on-failure -j $(JOBS)

# Fuzzes the patch reader for FUZZ_SECONDS, seeded with the examples and the
# kept inputs; an input that breaks it is saved in tests/fuzz/regressions/.
fuzz:
	@scripts/setup.sh test
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)-fuzz -DTONALIS1_FUZZ=ON -DTONALIS1_GUI=OFF -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target patch_fuzz
	@mkdir -p $(BUILD_DIR)-fuzz/corpus
	@$(BUILD_DIR)-fuzz/tests/fuzz/patch_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=tests/fuzz/regressions/ $(BUILD_DIR)-fuzz/corpus tests/fuzz/regressions $(wildcard examples)

bench:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTONALIS1_BENCH=ON -DTONALIS1_GUI=ON -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target tonalis1-bench tonalis1-window-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-bench
	@scripts/with-xvfb.sh $(BUILD_DIR)-bench/bench/tonalis1-window-bench

# Draws the example designs in examples/ again.
examples: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target make-examples
	@$(BUILD_DIR)/examples/make-examples examples

# A Debian package (dependencies read from the programs' shared libraries)
# and a tarball of the same tree, built for /usr into $(BUILD_DIR)-package.
package:
	@scripts/setup.sh package
	@cmake -S . -B $(BUILD_DIR)-package -DCMAKE_INSTALL_PREFIX=/usr -DTONALIS1_GUI=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_DIR)-package -j $(JOBS)
	@cd $(BUILD_DIR)-package && cpack
	@ls $(BUILD_DIR)-package/*.deb $(BUILD_DIR)-package/*.tar.gz

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-*
