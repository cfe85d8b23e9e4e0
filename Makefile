# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Entry points; the build itself is CMake's.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
SANITIZE_BUILD_DIR ?= build-sanitize
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

# Any finding stops the test that made it, which then fails.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

.PHONY: deps configure build run test test-sanitize fuzz bench format format-check translations-update clean package package-check

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quillmarte

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARTE_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARTE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks
	./$(BUILD_DIR)/bench/vaultbench
	./$(BUILD_DIR)/bench/mergebench
	./$(BUILD_DIR)/bench/startupbench
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/listbench
	./$(BUILD_DIR)/bench/syncbench
	./$(BUILD_DIR)/bench/duplicatebench
	./$(BUILD_DIR)/bench/clibench
	./$(BUILD_DIR)/bench/floorbench
	./$(BUILD_DIR)/bench/importbench
	./$(BUILD_DIR)/bench/memorybench
	./$(BUILD_DIR)/bench/strengthbench

# The Debian package of the programs in $(BUILD_DIR), written there as
# quillmarte_<version>_<architecture>.deb, and its check.
package: build
	rm -f $(BUILD_DIR)/quillmarte_*.deb
	cd $(BUILD_DIR) && cpack

package-check: package
	bash scripts/check-package.sh $(BUILD_DIR)

format: configure
	cmake --build $(BUILD_DIR) --target format

# Fails when a source file is not as clang-format would write it.
format-check: configure
	cmake --build $(BUILD_DIR) --target format-check

# Refreshes translations/*.ts from the sources (new texts come in unfinished).
translations-update: configure
	cmake --build $(BUILD_DIR) --target update_translations

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR)
