# make run   build tabrin (release) and run it in demo/ on FIDE's real list of
#            January 2003 (import/lists/jan03frl.txt, imported on first use)
# make run-sample  the same in demo-sample/ on a made-up list of
#            SAMPLE_PLAYERS players (tabrin-sample)
# make test  build everything, run all tests, then the unit tests again
#            under AddressSanitizer and UndefinedBehaviorSanitizer; then the
#            Windows build's tests under Wine (make test-windows)
# make test-native  the native half of make test alone, for a fast loop
# make tsan  the data unit tests and the app's end-to-end tests (every
#            index build of the program among them) under ThreadSanitizer,
#            in build/tsan
# make windows      cross-build build/windows/tabrin.exe, tabrin-import.exe and
#                   tabrin-sample.exe
#                   with mingw-w64 (statically linked: only system DLLs needed)
# make test-windows the Windows build's unit tests under Wine, and the
#                   end-to-end tests a second time against its tabrin.exe
# make bench build and run the benchmarks (prints figures, asserts nothing)
# make format rewrite the C++ files as .clang-format says (make test checks it)
# make package build the Debian package (build/release/tabrin_<version>_<arch>.deb),
#            and the Windows zip too when build/windows exists

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN := -G Ninja
SAMPLE_PLAYERS ?= 50000

.PHONY: run run-sample test test-native test-windows windows windows-all bench release debug asan \
	tsan clean \
	format check-format package

run: release demo/FIDEEN03.dbf
	cd demo && ../build/release/app/tabrin

# Imported again whenever the list is newer than the table (as it is than a
# sample table that an older `make run` left in demo/).
demo/FIDEEN03.dbf: import/lists/jan03frl.txt | release
	@mkdir -p demo
	build/release/import/tabrin-import --replace import/lists/jan03frl.txt demo

run-sample: release
	@mkdir -p demo-sample
	@[ -f demo-sample/FIDEEN03.dbf ] || \
		build/release/tools/tabrin-sample demo-sample/FIDEEN03.dbf $(SAMPLE_PLAYERS)
	cd demo-sample && ../build/release/app/tabrin

release:
	@tools/ensure-deps.sh run
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTABRIN_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)

debug:
	@tools/ensure-deps.sh test
	cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)

asan:
	@tools/ensure-deps.sh test
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTABRIN_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

# Not part of make test: it builds the tree a third time. Only the data
# unit tests and the app's end-to-end tests are built in build/tsan, so
# they are the unit and e2e tests ctest finds there (less the checks of the
# tools' programs, tabrin_*, which are not built there). The program
# answers SIGBUS itself (a lost mapping; the terminal restored on one sent
# from outside), so the sanitizer must not take it for a crash.
tsan:
	@tools/ensure-deps.sh test
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTABRIN_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target data_tests app_e2e
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 handle_sigbus=0" \
		ctest --output-on-failure -j $(JOBS) -L '^(unit|e2e)$$' -E '^tabrin_'

test: test-native test-windows

test-native: check-format debug asan
	cd build/debug && ctest --output-on-failure -j $(JOBS) -LE windows
	cd build/asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) -L unit

# The Windows build: a cross-build with its own unit tests in build/windows.
WINDOWS_CONFIGURE = cmake -S . -B build/windows $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

windows:
	@tools/ensure-deps.sh windows
	$(WINDOWS_CONFIGURE)
	cmake --build build/windows -j $(JOBS) --target tabrin tabrin-import tabrin-sample

windows-all:
	@tools/ensure-deps.sh windows
	$(WINDOWS_CONFIGURE)
	cmake --build build/windows -j $(JOBS)

test-windows: windows-all debug
	tools/windows-tests.sh $(JOBS)

# The package's dependencies are computed by dpkg-shlibdeps. A Windows build
# (build/windows, a cross-build) has its own CPack generator: a zip of the
# exes, the manual as text and the README.
package: release
	@tools/ensure-deps.sh package
	cd build/release && cpack
	@if [ -f build/windows/CPackConfig.cmake ]; then \
		cmake --build build/windows -j $(JOBS) && cd build/windows && cpack; \
	fi

bench:
	@tools/ensure-deps.sh bench
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTABRIN_BUILD_BENCH=ON -DTABRIN_BUILD_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	@tools/ensure-deps.sh windows
	cmake -S . -B build/windows-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTABRIN_BUILD_TESTS=OFF -DTABRIN_BUILD_BENCH=ON
	cmake --build build/windows-bench -j $(JOBS) --target tabrin_bench_driver
	TABRIN_BENCH_WINDOWS_DRIVER=build/windows-bench/tabrin_bench_driver.exe bench/run.sh build/bench

format:
	@tools/ensure-deps.sh format
	tools/check-format.sh --fix

check-format:
	@tools/ensure-deps.sh format
	tools/check-format.sh

clean:
	rm -rf build
