# Tonalis1: `make run` starts the synthesizer, `make test` runs every test.
# Both first install whatever Debian packages are missing.

BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

FUZZ_SECONDS ?= 60

.PHONY: all build configure run install test test-sanitized test-threads bench fuzz examples package clean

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

# Installs what the build made (the programs, the desktop's files, the LV2
# bundle) under PREFIX, /usr/local unless given; DESTDIR stages it.
install: build
	@cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# Builds quietly into a log: on failure the end of the log, and any compiler
# warning either way, since the build is meant to have none.
#   $(call quiet_build,DIRECTORY,TARGETS)
define quiet_build
	cmake --build $(1) -j $(JOBS) $(if $(2),--target $(2)) > $(1)/build.log 2>&1 || \
	  { tail -n 60 $(1)/build.log; echo "== The build failed; all of it is in $(1)/build.log"; exit 1; }
	@! grep -B2 -A6 'warning:' $(1)/build.log || { echo "== Compiler warnings (above): the build must have none"; exit 1; }
endef

# The package is configured for /usr, as `make package` builds it, so that
# lintian checks the package a distribution would see.
test:
	@scripts/setup.sh test
	@echo "== Building the programs and tests into $(BUILD_DIR)/ (the first build takes some minutes)"
	@cmake -S . -B $(BUILD_DIR) -DBUILD_TESTING=ON -DTONALIS1_GUI=ON -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS) > /dev/null
	@$(call quiet_build,$(BUILD_DIR))
	@echo "== Testing: engine, instrument, renderer, sampler files, window (on a private Xvfb display),"
	@echo "   sound (against a private PulseAudio server), the live instrument and the LV2 plugin"
	@echo "   (against a private JACK server), the installed tree and the Debian package (with lintian)"
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized
	@$(MAKE) --no-print-directory test-threads

# The engine, patch, renderer, sound file, import, sampler file and window tests once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized:
	@echo "== Building the tests with AddressSanitizer and UndefinedBehaviorSanitizer into $(BUILD_DIR)-sanitized/"
	@cmake -S . -B $(BUILD_DIR)-sanitized -DTONALIS1_SANITIZE=ON -DTONALIS1_GUI=ON -DBUILD_TESTING=ON $(CMAKE_FLAGS) > /dev/null
	@$(call quiet_build,$(BUILD_DIR)-sanitized,engine_tests renderer_tests soundfile_tests soundimport_tests instrument_tests samplerfiles_tests patch_fuzz_replay plugin_run_fuzz_replay gui_tests gui_math_tests panel_math_tests tonalis1)
	@echo "== Testing the engine, the renderer, the instrument, the sampler files and the window once more, sanitized"
	@cd $(BUILD_DIR)-sanitized && ctest -L 'core|gui' --output-on-failure -j $(JOBS)

# The instrument's tests once more, built with ThreadSanitizer: notes from
# one thread, edits from another, the worker and the audio blocks between;
# and instances of the plugin rendering at once on workers of their own.
test-threads:
	@echo "== Building the instrument's tests with ThreadSanitizer into $(BUILD_DIR)-threads/"
	@cmake -S . -B $(BUILD_DIR)-threads -DTONALIS1_THREAD_SANITIZE=ON -DTONALIS1_GUI=OFF -DBUILD_TESTING=ON $(CMAKE_FLAGS) > /dev/null
	@$(call quiet_build,$(BUILD_DIR)-threads,instrument_tests plugin_tests)
	@echo "== Testing the instrument and the plugin's instances once more, under ThreadSanitizer"
	@cd $(BUILD_DIR)-threads && TSAN_OPTIONS=halt_on_error=1 ctest -R 'VoiceEngine|LiveInstrument|RandomPlaying|NotePlan|Bend|PluginInADaw.FourInstances' --output-on-failure -j $(JOBS)

# Fuzzes the patch reader and the plugin's run() for FUZZ_SECONDS in all,
# half each, seeded with the examples and the kept inputs; an input that
# breaks one is saved in its regressions folder under tests/fuzz/.
fuzz:
	@scripts/setup.sh test
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)-fuzz -DTONALIS1_FUZZ=ON -DTONALIS1_GUI=OFF -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target patch_fuzz plugin_run_fuzz
	@mkdir -p $(BUILD_DIR)-fuzz/corpus $(BUILD_DIR)-fuzz/plugin-corpus
	@$(BUILD_DIR)-fuzz/tests/fuzz/patch_fuzz -max_total_time=$$(( $(FUZZ_SECONDS) / 2 )) -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=tests/fuzz/regressions/ $(BUILD_DIR)-fuzz/corpus tests/fuzz/regressions $(wildcard examples)
	@$(BUILD_DIR)-fuzz/tests/fuzz/plugin_run_fuzz -max_total_time=$$(( $(FUZZ_SECONDS) / 2 )) -timeout=10 -print_final_stats=1 \
	  -artifact_prefix=tests/fuzz/plugin-regressions/ $(BUILD_DIR)-fuzz/plugin-corpus tests/fuzz/plugin-regressions

bench:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTONALIS1_BENCH=ON -DTONALIS1_GUI=ON -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target tonalis1-bench tonalis1-note-bench tonalis1-window-bench tonalis1-plugin-bench tonalis1-instrument-bench tonalis1-idle-bench tonalis1-import-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-import-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-note-bench
	@$(BUILD_DIR)-bench/bench/tonalis1-plugin-bench
	@scripts/with-jack.sh -n tonalis1-bench -r 48000 -p 256 $(BUILD_DIR)-bench/bench/tonalis1-instrument-bench
	@scripts/with-xvfb.sh $(BUILD_DIR)-bench/bench/tonalis1-window-bench
	@scripts/with-jack.sh -n tonalis1-bench -r 48000 -p 1024 scripts/with-xvfb.sh $(BUILD_DIR)-bench/bench/tonalis1-idle-bench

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
