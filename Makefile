# Tonalis1: `make run` starts the synthesizer, `make test` runs every test.
# Both first install whatever Debian packages are missing.

BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all build configure run test bench clean

all: build

configure:
	@scripts/setup.sh
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/app/tonalis1 ]; then \
	  $(BUILD_DIR)/app/tonalis1; \
	else \
	  echo "The window is not built yet. Render a sound without it:"; \
	  echo "  $(BUILD_DIR)/cli/tonalis1-render --pitch 220 -o tone.wav"; \
	fi

test:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTONALIS1_BENCH=ON -DTONALIS1_GUI=OFF -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target tonalis1-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-*
