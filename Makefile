# A thin wrapper over the CMake presets; see README.md.

CMAKE ?= cmake
CTEST ?= ctest
CPACK ?= cpack
WINE ?= wine

# Why the Windows suite cannot run here, or nothing when it can.
WINDOWS_MISSING = $(strip \
	$(if $(shell command -v clang-19),,clang-19 (Debian package clang-19) is not installed.) \
	$(if $(shell command -v ld.lld-19),,ld.lld-19 (Debian package lld-19) is not installed.) \
	$(if $(shell command -v x86_64-w64-mingw32-g++-posix),,the MinGW-w64 runtime (Debian package g++-mingw-w64-x86-64-posix) is not installed.) \
	$(if $(shell command -v $(WINE)),,$(WINE) (Debian packages wine and wine64) is not installed.))

VALGRIND ?= valgrind
VALGRIND_FLAGS = --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all

# Project sources that lint reads; compile_commands.json comes from the native build.
LINT_SOURCES = $(wildcard src/*.cpp src/posix/*.cpp tests/*.cpp)

.PHONY: all run test test-native test-windows windows sanitize lint bench package clean

all:
	$(CMAKE) --preset native
	$(CMAKE) --build --preset native

run:
	$(CMAKE) --preset native
	$(CMAKE) --build --preset native --target randexit
	./build/native/randexit

windows:
	$(CMAKE) --preset windows
	$(CMAKE) --build --preset windows

# The native suite, then the Windows suite under Wine when the cross tools are
# here; when they are not, that is said first, so CTest's summary still closes.
test:
ifneq ($(WINDOWS_MISSING),)
	@echo "Windows tests skipped: $(WINDOWS_MISSING)"
endif
	$(MAKE) --no-print-directory test-native
ifeq ($(WINDOWS_MISSING),)
	$(MAKE) --no-print-directory test-windows
endif

test-native: all
	$(CTEST) --preset native

test-windows: windows
	$(CTEST) --preset windows

# The native suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# valgrind's memcheck over the dynamically linked tool and unit tests.
sanitize:
	$(CMAKE) --preset sanitize
	$(CMAKE) --build --preset sanitize
	$(CTEST) --preset sanitize
	$(CMAKE) --preset dynamic
	$(CMAKE) --build --preset dynamic
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/randexit
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/tests/randexit_unit_tests --gtest_brief=1

lint: all
	printf '%s\n' $(LINT_SOURCES) | xargs -P "$$(nproc)" -n 1 clang-tidy -p build/native --quiet
	cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --inline-suppr \
		--enable=warning,style,performance,portability --suppress=missingIncludeSystem \
		--library=googletest --library=posix \
		-I src -I src/posix $(LINT_SOURCES)

# Speed and size against a floor program and the tools users would pick
# instead; not part of the tests. See docs/benchmarks.md.
bench: all
	bench/run.sh

# build/packages/randexit_VERSION_ARCH.deb, and the Windows zip when the cross tools are here.
package: all
	cd build/native && $(CPACK) -G DEB
ifeq ($(WINDOWS_MISSING),)
	$(MAKE) --no-print-directory windows
	cd build/windows && $(CPACK) -G ZIP
else
	@echo "Windows zip skipped: $(WINDOWS_MISSING)"
endif

clean:
	rm -rf build
