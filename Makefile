# A thin wrapper over the CMake presets; see README.md.

CMAKE ?= cmake
CTEST ?= ctest

.PHONY: all run test test-native test-windows windows clean

all:
	$(CMAKE) --preset native
	$(CMAKE) --build --preset native

run:
	$(CMAKE) --preset native
	$(CMAKE) --build --preset native --target randexit
	./build/native/randexit

test: test-native

test-native: all
	$(CTEST) --preset native

clean:
	rm -rf build
