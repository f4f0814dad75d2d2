# make run            - installs what is missing, builds, starts the program
# make test           - installs what is missing, builds, runs every test in an isolated network
#                       namespace: once in a normal build and once with the address, leak and
#                       undefined-behaviour sanitizers; then the suites of the listener, the
#                       window and the received views once more with the thread sanitizer
# make package        - builds the .deb in $(PKG_BUILD) and checks it (desktop-file-validate,
#                       appstreamcli, lintian)
# make windows        - cross-builds for Windows on Debian (Qt for Windows built once into a
#                       cache): the program, the fake device and the tests in $(WIN_BUILD), and
#                       the ZIP and the installer
# make windows-install-check - installs the installer and unpacks the ZIP under Wine in an
#                       isolated network namespace, starts the program from each, takes the
#                       screenshots docs/*-windows.png, checks the firewall rules the installer
#                       asks for (a stand-in netsh) and the history file written from the
#                       Start menu by a user who may not write the install folder, uninstalls
#                       and checks nothing is left
# make check-windows  - builds as make windows does and runs every Windows test suite under Wine
#                       in an isolated network namespace, with the Linux peers (README)
# make bench-windows  - start-up and the listener's rate of the Windows build under Wine beside
#                       the Linux build's, and the rate of a bare echo loop on each
# make install-check  - installs the .deb, starts the program from its menu entry under Xvfb in an
#                       isolated network namespace, removes the package and checks nothing is left
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
PKG_BUILD  ?= build-package
WIN_BUILD  ?= build-windows
JOBS       ?= 2
WERROR      = -DWERROR=$(if $(CI),ON,OFF)

.PHONY: all deps build build-asan build-tsan run test test-fast package windows windows-install-check check-windows bench-windows \
        install-check bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@scripts/build.sh $(BUILD) $(JOBS) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

build-asan: deps
	@scripts/build.sh $(ASAN_BUILD) $(JOBS) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(WERROR)

# Only the suites the thread sanitizer runs, and the helpers they start. At -O1 they build
# as fast as at -O0 and run in three quarters of the time; line tables (-g1) are all its
# reports need, and take a sixth less compiling than full debug information.
build-tsan: deps
	@scripts/build.sh --target thread_suites -- $(TSAN_BUILD) $(JOBS) \
	  -DCMAKE_BUILD_TYPE=Debug '-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1' -DSANITIZE=thread $(WERROR)

# A report fails its suite: the suite runs to its end and exits with 66. Halting at the report
# instead would leave the fake device it started running, holding the device's address for
# the next suites and the run's output open until CTest's timeout. GCC 12's thread sanitizer
# cannot lay out its shadow memory when the kernel randomises mappings with more than 28
# bits: there the suites run without it.
TSAN_OPTIONS_TEST = halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp
TSAN_SETARCH = $(shell [ "$$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -le 28 ] || \
                 echo setarch $$(uname -m) --addr-no-randomize)

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display (set DISPLAY, or start it under xvfb-run)"; exit 1; fi
	@echo "run: $(BUILD)/Project1"
	@cd $(BUILD) && ./Project1

test: build build-asan build-tsan
	@scripts/run-tests.sh $(BUILD)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	 scripts/run-tests.sh $(ASAN_BUILD)
	@TSAN_OPTIONS=$(TSAN_OPTIONS_TEST) $(TSAN_SETARCH) scripts/run-tests.sh $(TSAN_BUILD)

test-fast: build
	@scripts/run-tests.sh $(BUILD)

package:
	@scripts/install-deps.sh package
	@scripts/package.sh $(PKG_BUILD) $(JOBS) $(WERROR)

windows:
	@scripts/install-deps.sh windows
	@scripts/build-windows.sh $(WIN_BUILD) $(JOBS) $(WERROR)

windows-install-check: windows
	@scripts/check-windows-install.sh $(WIN_BUILD)

check-windows: deps
	@scripts/install-deps.sh windows
	@scripts/check-windows.sh $(WIN_BUILD) $(BUILD) $(JOBS) $(WERROR)

install-check: package
	@scripts/check-install.sh $(PKG_BUILD)

# Each libFuzzer target for FUZZ_SECONDS (default 20).
fuzz: deps
	@scripts/fuzz.sh

# Start-up and the listener's rate of the Windows build under Wine beside the Linux build's,
# each beside a bare echo loop's rate.
bench-windows: deps
	@scripts/install-deps.sh windows
	@scripts/build-windows.sh $(WIN_BUILD) $(JOBS) $(WERROR)
	@scripts/build.sh --target bench_startup bench_listener_rate bare_echo -- $(BUILD) $(JOBS) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	@scripts/run-tests.sh --command $(WIN_BUILD) $(CURDIR)/scripts/bench-windows.sh \
	  $(CURDIR)/$(WIN_BUILD) $(CURDIR)/$(BUILD) "$$(scripts/build-qt-windows.sh 2>/dev/null | tail -1)"

# The benchmarks, inside an isolated network namespace.
bench: deps
	@scripts/build.sh build-bench $(JOBS) -DCMAKE_BUILD_TYPE=Release
	@scripts/run-bench.sh build-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(PKG_BUILD) $(WIN_BUILD) build-fuzz build-bench
