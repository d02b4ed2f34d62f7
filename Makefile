# A thin wrapper over the CMake presets; see README.md.

CMAKE ?= cmake
CTEST ?= ctest
MINGW_CXX ?= x86_64-w64-mingw32-g++-posix
WINE ?= wine

# Why the Windows suite cannot run here, or nothing when it can.
WINDOWS_MISSING = $(strip \
	$(if $(shell command -v $(MINGW_CXX)),,$(MINGW_CXX) (Debian package g++-mingw-w64-x86-64-posix) is not installed.) \
	$(if $(shell command -v $(WINE)),,$(WINE) (Debian packages wine and wine64) is not installed.))

.PHONY: all run test test-native test-windows windows clean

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

# The native suite, then the Windows suite under Wine when the cross tools are here.
test: test-native
ifeq ($(WINDOWS_MISSING),)
	$(MAKE) --no-print-directory test-windows
else
	@echo "Windows tests skipped: $(WINDOWS_MISSING)"
endif

test-native: all
	$(CTEST) --preset native

test-windows: windows
	$(CTEST) --preset windows

clean:
	rm -rf build
