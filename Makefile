# A thin wrapper over the CMake presets; see README.md. `make help` lists the targets.

CMAKE ?= cmake
CLANG_TIDY ?= clang-tidy
# The cross build's sources are read by the clang-tidy of the cross compiler's
# version, which knows its flags and finds the MinGW-w64 headers.
CLANG_TIDY_WINDOWS ?= clang-tidy-19
CTEST ?= ctest
CPACK ?= cpack
WINE ?= wine
VALGRIND ?= valgrind
# Cache options for every configure, on top of the presets', for a one-off
# build: CONFIGURE_ARGS=-DRANDEXIT_LIBC=glibc builds as a machine without musl
# does. The presets set their linking options again at every configure, so
# nothing given here outlives the run that gave it.
CONFIGURE_ARGS ?=
VALGRIND_FLAGS = --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all

# Every target works on the same build trees, so two of them must never run
# at once: make -j gives the same result as make, and ninja is parallel anyway.
.NOTPARALLEL:

# Why the Windows build cannot be made here, or nothing when it can.
WINDOWS_MISSING = $(strip \
	$(if $(shell command -v clang-19),,clang-19 (Debian package clang-19) is not installed.) \
	$(if $(shell command -v ld.lld-19),,ld.lld-19 (Debian package lld-19) is not installed.) \
	$(if $(shell command -v llvm-windres-19),,llvm-windres-19 (Debian package llvm-19) is not installed.) \
	$(if $(wildcard /usr/x86_64-w64-mingw32/include/windows.h),,the MinGW-w64 runtime (Debian package g++-mingw-w64-x86-64-posix) is not installed.))
# Why the Windows suite cannot run here, or nothing when it can.
WINDOWS_TESTS_MISSING = $(strip $(WINDOWS_MISSING) \
	$(if $(shell command -v $(WINE)),,$(WINE) (Debian packages wine and wine64) is not installed.))

# Configures a preset's tree: afresh when the tree's last configure did not
# finish (a cache but no build.ninja), or when its cache was made with another
# toolchain file, so that nothing such a run cached (a failed compiler test's
# empty flags, another machine's tools) can reach the build.
define configure
	@tree=build/$(1); toolchain="$(2)"; fresh=; \
	if [ -f "$$tree/CMakeCache.txt" ]; then \
	    if [ ! -f "$$tree/build.ninja" ]; then \
	        echo "$$tree: the last configure did not finish; configuring afresh"; fresh=--fresh; \
	    elif [ "$$(realpath -m "$$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$$tree/CMakeCache.txt")/")" != "$$(realpath -m "$${toolchain:+$$toolchain}/")" ]; then \
	        echo "$$tree: configured with another toolchain; configuring afresh"; fresh=--fresh; \
	    fi; \
	fi; \
	$(CMAKE) --preset $(1) $$fresh $(CONFIGURE_ARGS)
endef

# The tree the .deb comes from: the native one, or the dynamic preset's where
# the native tool is statically linked with glibc, which Debian forbids.
DEB_TREE = $$(if grep -qx 'glibc static-pie' build/native/tool-linking; then echo build/dynamic; else echo build/native; fi)
RELEASE = build/release

.PHONY: help all run test test-native test-windows test-dynamic windows windows-tools dynamic sanitize lint bench package sign \
	manifests clean

help:
	@echo "make all           build the native tool and its tests (build/native)"
	@echo "make run           build the native tool and run it once: the last line is the number"
	@echo "make test          the native suite, then the Windows suite under Wine when the cross tools are here"
	@echo "make windows       cross-build randexit.exe and its tests (build/windows)"
	@echo "make test-dynamic  the suite of the dynamically linked build (build/dynamic)"
	@echo "make sanitize      the native suite under ASan and UBSan, then valgrind over the dynamic build"
	@echo "make lint          clang-tidy and cppcheck over src/ and tests/, src/windows with the cross target"
	@echo "make bench         start-up cost against a no-libc floor and the tools users would pick (docs/benchmarks.md)"
	@echo "make package       the release in build/release: the .deb, the Windows zip, SHA256SUMS and the SBOM"
	@echo "make sign          sign randexit.exe (PKCS12= PASSWORD_FILE=, or PKCS11_MODULE= PKCS11_KEY= CERTS=)"
	@echo "                   and rebuild the release around it; TIMESTAMP_URL=, CA_FILE= optional"
	@echo "make manifests     winget and Scoop manifests for the release's zip: RELEASE_URL=https://..."
	@echo "make clean         remove build/"
	@echo "Fast loop: ctest --preset native -LE slow"

all:
	$(call configure,native)
	$(CMAKE) --build --preset native

run: all
	./build/native/randexit

# Exits 0 when the Windows build can be made here; else says why and exits 1.
windows-tools:
ifneq ($(WINDOWS_MISSING),)
	@echo "$(WINDOWS_MISSING)" >&2; exit 1
endif

windows:
ifneq ($(WINDOWS_MISSING),)
	@echo "make windows: $(WINDOWS_MISSING)" >&2; exit 1
endif
	$(call configure,windows,cmake/clang-mingw-w64-x86_64.cmake)
	$(CMAKE) --build --preset windows

dynamic:
	$(call configure,dynamic)
	$(CMAKE) --build --preset dynamic

# The native suite, then the Windows suite under Wine when the cross tools are
# here; when they are not, that is said first, so CTest's summary still closes.
test:
ifneq ($(WINDOWS_TESTS_MISSING),)
	@echo "Windows tests skipped: $(WINDOWS_TESTS_MISSING)"
endif
	$(MAKE) --no-print-directory test-native
ifeq ($(WINDOWS_TESTS_MISSING),)
	$(MAKE) --no-print-directory test-windows
endif

test-native: all
	$(CTEST) --preset native

test-windows: windows
	$(CTEST) --preset windows

test-dynamic: dynamic
	$(CTEST) --preset dynamic

# The native suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# valgrind's memcheck over the dynamically linked tool and unit tests.
sanitize: dynamic
	$(call configure,sanitize)
	$(CMAKE) --build --preset sanitize
	$(CTEST) --preset sanitize
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/randexit
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/tests/randexit_unit_tests --gtest_brief=1

# Project sources that lint reads: the native ones with the native build's
# compile commands, src/windows with the cross target's headers.
LINT_NATIVE = $(wildcard src/*.cpp src/posix/*.cpp) tests/compose_number_test.cpp tests/entropy_posix_test.cpp \
	tests/fake_crypto_api.cpp tests/random_bytes_test.cpp
LINT_WINDOWS = $(wildcard src/windows/*.cpp) src/random_bytes.cpp src/compose_number.cpp \
	tests/crypto_api_constants_test.cpp tests/platform_random_test.cpp $(wildcard tests/windows/*.cpp)
LINT_WINDOWS_FLAGS = --target=x86_64-w64-mingw32 -std=c++17 -Isrc -Isrc/windows -Itests -isystem /usr/src/googletest/googletest/include

lint: all
	printf '%s\n' $(LINT_NATIVE) | xargs -P "$$(nproc)" -n 1 $(CLANG_TIDY) -p build/native --quiet
ifeq ($(WINDOWS_MISSING)$(if $(shell command -v $(CLANG_TIDY_WINDOWS)),,missing),)
	printf '%s\n' $(LINT_WINDOWS) | xargs -P "$$(nproc)" -I{} $(CLANG_TIDY_WINDOWS) --quiet {} -- $(LINT_WINDOWS_FLAGS)
else
	@echo "lint: src/windows skipped: $(WINDOWS_MISSING) $(if $(shell command -v $(CLANG_TIDY_WINDOWS)),,$(CLANG_TIDY_WINDOWS) (Debian package clang-tidy-19) is not installed.)"
endif
	cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --inline-suppr \
		--enable=warning,style,performance,portability --suppress=missingIncludeSystem \
		--library=googletest --library=posix \
		-I src -I src/posix $(LINT_NATIVE)

# Speed and size against a no-libc floor and the tools users would pick
# instead; not part of the tests. See docs/benchmarks.md.
bench: all
	$(CMAKE) --build --preset native --target bench

# The release in build/release: the .deb (from DEB_TREE), the Windows zip when
# the cross tools are here, SHA256SUMS and the bill of materials. Each package
# is first made in its own tree's packages/ folder.
package: all
	@if [ "$(DEB_TREE)" = build/dynamic ]; then \
	    echo "package: the native tool is statically linked with glibc; the .deb comes from build/dynamic"; \
	    $(MAKE) --no-print-directory dynamic; \
	fi
	CPACK="$(CPACK)" packaging/cpack.sh . "$(DEB_TREE)" -G DEB
ifeq ($(WINDOWS_MISSING),)
	$(MAKE) --no-print-directory windows
	CPACK="$(CPACK)" packaging/cpack.sh . build/windows -G ZIP
	packaging/release.sh . $(RELEASE) "$(DEB_TREE)" build/windows
else
	@echo "Windows zip skipped: $(WINDOWS_MISSING)"
	packaging/release.sh . $(RELEASE) "$(DEB_TREE)"
endif

# Signs randexit.exe with Authenticode, verifies the signature, and rebuilds
# the release around the signed copy; the build tree's exe stays unsigned.
sign: package
	PKCS12="$(PKCS12)" PASSWORD_FILE="$(PASSWORD_FILE)" PKCS11_MODULE="$(PKCS11_MODULE)" PKCS11_KEY="$(PKCS11_KEY)" \
	    PKCS11_ENGINE="$(PKCS11_ENGINE)" CERTS="$(CERTS)" TIMESTAMP_URL="$(TIMESTAMP_URL)" CA_FILE="$(CA_FILE)" \
	    CPACK="$(CPACK)" packaging/sign.sh . build/windows build/windows/signed
	packaging/release.sh . $(RELEASE) "$(DEB_TREE)" build/windows build/windows/signed/randexit-*-win64.zip \
	    build/windows/signed/randexit.exe
	@if [ -n "$(RELEASE_URL)" ]; then packaging/manifests.py $(RELEASE) build/windows/project.json "$(RELEASE_URL)"; \
	else rm -rf $(RELEASE)/manifests; echo "sign: make manifests RELEASE_URL=... writes the manifests for the signed zip"; fi

# winget's and Scoop's manifests for the release's zip, in build/release/manifests.
manifests:
	@[ -n "$(RELEASE_URL)" ] || { echo "make manifests: give the release's base address, RELEASE_URL=https://..." >&2; exit 1; }
	packaging/manifests.py $(RELEASE) build/windows/project.json "$(RELEASE_URL)"

clean:
	rm -rf build
