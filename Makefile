# randexit's commands (README.md) over the CMake presets and release/; `make help` lists them.

CMAKE ?= cmake
CLANG_TIDY ?= clang-tidy
RUN_CLANG_TIDY ?= run-clang-tidy
# The cross build's sources are read by the clang-tidy of the cross compiler's
# version, which knows its flags and finds the MinGW-w64 headers.
CLANG_TIDY_WINDOWS ?= clang-tidy-19
RUN_CLANG_TIDY_WINDOWS ?= run-clang-tidy-19
CTEST ?= ctest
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

# What cannot be built here, and why, from the toolchain files' own lists of
# what they need: each probe runs once, when a recipe first asks for it, never
# while make reads this file, and its result reaches the makes this one starts
# on their command lines (SUBMAKE_ARGS), so that none of them probes again.
# Why the Windows build cannot be made here, or nothing when it can.
WINDOWS_MISSING = $(eval WINDOWS_MISSING := $(strip $(shell $(CMAKE) -P cmake/clang-mingw-w64-x86_64.cmake 2>&1)))$(WINDOWS_MISSING)
# Why the Windows ARM64 build cannot be made here, or nothing when it can.
WINDOWS_ARM64_MISSING = $(eval WINDOWS_ARM64_MISSING := $(strip \
	$(shell $(CMAKE) -P cmake/clang-mingw-w64-aarch64.cmake 2>&1)))$(WINDOWS_ARM64_MISSING)
# Why the Linux build for another processor cannot be made and tested here,
# or nothing when it can.
MISSING_arm64 = $(eval MISSING_arm64 := $(strip $(shell \
	$(CMAKE) -DRANDEXIT_TARGET_TRIPLET=aarch64-linux-gnu -P cmake/linux-cross.cmake 2>&1)))$(MISSING_arm64)
MISSING_armhf = $(eval MISSING_armhf := $(strip $(shell \
	$(CMAKE) -DRANDEXIT_TARGET_TRIPLET=arm-linux-gnueabihf -P cmake/linux-cross.cmake 2>&1)))$(MISSING_armhf)
# The Linux processors besides this machine's whose tools are here.
CROSS = $(foreach arch,arm64 armhf,$(if $(MISSING_$(arch)),,$(arch)))
# Why the Windows suite cannot run here, or nothing when it can.
WINDOWS_TESTS_MISSING = $(strip $(WINDOWS_MISSING) \
	$(if $(shell command -v $(WINE)),,$(WINE) (Debian packages wine and wine64) is not installed.))
# Why the Windows ARM64 suite cannot run here, or nothing when it can: its
# build's tools, and what tests/windows/wine-arm64-setup.sh says it needs to run arm64 Wine.
WINDOWS_ARM64_TESTS_MISSING = $(eval WINDOWS_ARM64_TESTS_MISSING := $(strip $(WINDOWS_ARM64_MISSING) \
	$(shell bash tests/windows/wine-arm64-setup.sh --check 2>&1)))$(WINDOWS_ARM64_TESTS_MISSING)
# Why the Windows tree cannot be linted here, or nothing when it can.
LINT_WINDOWS_MISSING = $(strip $(WINDOWS_MISSING) \
	$(if $(shell command -v $(CLANG_TIDY_WINDOWS)),,$(CLANG_TIDY_WINDOWS) (Debian package clang-tidy-19) is not installed.))

# $(1) as one word for the shell, which expands nothing in it.
quote = '$(subst ','\'',$(1))'
# What a make started by a recipe is given: the probes' results. A recipe
# names $(MAKE) itself, so that make -n still runs the make it starts.
SUBMAKE_ARGS = --no-print-directory WINDOWS_MISSING=$(call quote,$(WINDOWS_MISSING)) \
	WINDOWS_ARM64_MISSING=$(call quote,$(WINDOWS_ARM64_MISSING)) \
	MISSING_arm64=$(call quote,$(MISSING_arm64)) MISSING_armhf=$(call quote,$(MISSING_armhf))
# Stops a recipe with "$(1): $(2)" when $(2), what is missing, is not empty.
need = @$(if $(2),echo "$(1): $(2)" >&2; exit 1,true)

# Packaging runs under Debian's interpreter, which has python3-debian and
# python3-yaml, not whatever python3 comes first on PATH.
PYTHON = /usr/bin/python3
# release/package.py BUILD-DIR: a build tree's package, in its packages/ folder.
package_tree = $(PYTHON) release/package.py $(1) $(1)/packages

# The release's parameters that the packages carry, HOMEPAGE= and CONTACT=
# (Name <address>), for every configure: given, they are cached; not given,
# the cache forgets them and the build takes CMakeLists.txt's placeholders,
# so that neither outlives the run that gave it.
RELEASE_FACTS = $(if $(value HOMEPAGE),-DRANDEXIT_HOMEPAGE=$(HOMEPAGE_WORD),-URANDEXIT_HOMEPAGE) \
	$(if $(value CONTACT),-DRANDEXIT_CONTACT=$(call quote,$(value CONTACT)),-URANDEXIT_CONTACT)

# Configures a preset's tree, afresh when the tree's last configure did not
# finish (a cache but no build.ninja), so that nothing such a run cached (a
# failed compiler test's empty flags) can reach the build.
define configure
	@tree=build/$(1); fresh=; \
	if [ -f "$$tree/CMakeCache.txt" ] && [ ! -f "$$tree/build.ninja" ]; then \
	    echo "$$tree: the last configure did not finish; configuring afresh"; fresh=--fresh; \
	fi; \
	$(CMAKE) --preset $(1) $$fresh $(RELEASE_FACTS) $(CONFIGURE_ARGS)
endef

RELEASE = build/release
# The Windows trees whose tools are here: the release's zips come from them.
WINDOWS_TREES = $(strip $(if $(WINDOWS_MISSING),,build/windows) $(if $(WINDOWS_ARM64_MISSING),,build/windows-arm64))
# RELEASE_URL and HOMEPAGE exactly as given, quoted for the shell: neither make
# nor the shell expands a $ in them, so that manifests.py sees, and refuses, it.
RELEASE_URL_WORD = $(call quote,$(value RELEASE_URL))
HOMEPAGE_WORD = $(if $(value HOMEPAGE),$(call quote,$(value HOMEPAGE)))
# release.sh's argument for the release's manifests, when RELEASE_URL is given.
RELEASE_MANIFESTS = $(if $(value RELEASE_URL),--release-url $(RELEASE_URL_WORD))

.PHONY: help all run test test-native test-windows test-windows-arm64 test-dynamic test-arm64 test-armhf check-release windows \
	windows-tools dynamic arm64 armhf sanitize lint bench package sign manifests clean

help:
	@echo "make all            build the native tool and its tests (build/native)"
	@echo "make run            build the native tool and run it once: the last line is the number"
	@echo "make test           the native suite, then the Windows suite under Wine and the arm64 and armhf"
	@echo "                    suites under qemu-user, each where its cross tools are here"
	@echo "make test-native, test-windows, test-windows-arm64, test-arm64, test-armhf"
	@echo "                    one of those suites"
	@echo "make windows        cross-build randexit.exe and its tests (build/windows); windows-tools says"
	@echo "                    whether its tools are here"
	@echo "make arm64, armhf   cross-build the Linux tool and its tests for that processor (build/arm64, build/armhf)"
	@echo "make dynamic        the tool linked dynamically with glibc, and its tests (build/dynamic)"
	@echo "make test-dynamic   the suite of the dynamically linked build (build/dynamic)"
	@echo "make check-release  the build's own checks: clean copies of the tree built as a user would, reproducible"
	@echo "make sanitize       the native suite under ASan and UBSan, then valgrind over the dynamic build"
	@echo "make lint           clang-tidy and cppcheck over src/ and tests/, from each tree's compile commands"
	@echo "make bench          start-up cost against a no-libc floor and the tools users would pick (docs/benchmarks.md)"
	@echo "make package        the release in build/release: the source tarball, a .deb per processor, the Windows"
	@echo "                    zips (x64 and ARM64), the SBOM, with RELEASE_URL=https://... winget's and Scoop's"
	@echo "                    manifests, and SHA256SUMS over all; a release sets HOMEPAGE=https://... and"
	@echo "                    CONTACT='Name <address>' (else the placeholders, which make sign refuses)"
	@echo "make sign           sign both randexit.exe (PKCS12= PASSWORD_FILE=, or PKCS11_MODULE= PKCS11_KEY= CERTS=)"
	@echo "                    and rebuild the release around it; TIMESTAMP_URL=, CA_FILE= optional; and/or"
	@echo "                    sign SHA256SUMS with OpenPGP (GPG_KEY=fingerprint, GNUPGHOME= optional)"
	@echo "make manifests      winget's and Scoop's manifests into an unsigned release, and SHA256SUMS again:"
	@echo "                    RELEASE_URL=https://... (a signed release is refused: make sign RELEASE_URL=...)"
	@echo "make clean          remove build/"
	@echo "Fast loop: ctest --preset native-fast"

all:
	$(call configure,native)
	$(CMAKE) --build --preset native

# Only the tool: the tests are built by `make all` and `make test`.
run:
	$(call configure,native)
	$(CMAKE) --build --preset native --target randexit
	./build/native/randexit

# Exits 0 when the Windows build can be made here; else says why and exits 1.
windows-tools:
	@$(if $(WINDOWS_MISSING),echo "$(WINDOWS_MISSING)" >&2; exit 1,true)

# Exits 0 when the Windows ARM64 build can be made here; else says why and exits 1.
.PHONY: windows-arm64-tools
windows-arm64-tools:
	@$(if $(WINDOWS_ARM64_MISSING),echo "$(WINDOWS_ARM64_MISSING)" >&2; exit 1,true)

windows:
	$(call need,make windows,$(WINDOWS_MISSING))
	$(call configure,windows)
	$(CMAKE) --build --preset windows

# randexit.exe for Windows on ARM64 and what its checks need (build/windows-arm64).
.PHONY: windows-arm64
windows-arm64:
	$(call need,make windows-arm64,$(WINDOWS_ARM64_MISSING))
	$(call configure,windows-arm64)
	$(CMAKE) --build --preset windows-arm64

dynamic:
	$(call configure,dynamic)
	$(CMAKE) --build --preset dynamic

arm64 armhf:
	$(call need,make $@,$(MISSING_$@))
	$(call configure,$@)
	$(CMAKE) --build --preset $@

# The native suite, then the Windows suites under Wine, x64's and ARM64's, and
# the other Linux processors' suites under qemu-user where their cross tools
# are here; each suite reads its own tree only. What cannot run is said
# first, so that CTest's summaries still close.
test:
	@$(if $(WINDOWS_TESTS_MISSING),echo "Windows tests skipped: $(WINDOWS_TESTS_MISSING)")
	@$(if $(WINDOWS_ARM64_TESTS_MISSING),echo "Windows ARM64 tests skipped: $(WINDOWS_ARM64_TESTS_MISSING)")
	@$(foreach arch,$(filter-out $(CROSS),arm64 armhf),echo "$(arch) tests skipped: $(MISSING_$(arch))";) true
	$(MAKE) $(SUBMAKE_ARGS) test-native
	$(if $(WINDOWS_TESTS_MISSING),,$(MAKE) $(SUBMAKE_ARGS) test-windows)
	$(if $(WINDOWS_ARM64_TESTS_MISSING),,$(MAKE) $(SUBMAKE_ARGS) test-windows-arm64)
	$(foreach arch,$(CROSS),$(MAKE) $(SUBMAKE_ARGS) test-$(arch) &&) true

test-native: all
	$(CTEST) --preset native

test-windows: windows
	$(CTEST) --preset windows

test-windows-arm64: windows-arm64
	$(CTEST) --preset windows-arm64

test-dynamic: dynamic
	$(CTEST) --preset dynamic

test-arm64 test-armhf: test-%: %
	$(CTEST) --preset $*

# The checks of the build itself, which build whole copies of the tree and so
# stay out of `make test`: a failed configure poisons nothing; a clone and the
# source tarball built again by reprotest, under the variations it can make
# here, give the same release, every .deb, zip and exe byte for byte
# (diffoscope says what differs); and the checks that need the release's
# trees together, such as the manifests over both Windows zips, whose trees
# are built first where their tools are here.
check-release: all
	$(if $(WINDOWS_MISSING),@echo "check-release: the Windows x64 tree skipped: $(WINDOWS_MISSING)",$(MAKE) $(SUBMAKE_ARGS) windows)
	$(if $(WINDOWS_ARM64_MISSING),@echo "check-release: the Windows ARM64 tree skipped: $(WINDOWS_ARM64_MISSING)",$(MAKE) $(SUBMAKE_ARGS) windows-arm64)
	$(CTEST) --preset native-release-checks

# The native suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# valgrind's memcheck over the dynamically linked tool and unit tests.
sanitize: dynamic
	$(call configure,sanitize)
	$(CMAKE) --build --preset sanitize
	$(CTEST) --preset sanitize
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/randexit
	$(VALGRIND) $(VALGRIND_FLAGS) ./build/dynamic/tests/randexit_unit_tests --gtest_brief=1

# clang-tidy over the project's own C++ files of each tree's compile commands
# (the Windows tree's with the cross compiler's clang-tidy, which knows its
# target), and cppcheck over the native ones, the tests' C helpers too.
LINT_FILES = '^$(CURDIR)/(src|tests)/.*\.cpp$$'
lint: all
	$(RUN_CLANG_TIDY) -clang-tidy-binary $(CLANG_TIDY) -p build/native -quiet $(LINT_FILES)
	$(if $(LINT_WINDOWS_MISSING),@echo "lint: the Windows tree skipped: $(LINT_WINDOWS_MISSING)",$(MAKE) $(SUBMAKE_ARGS) windows)
	$(if $(LINT_WINDOWS_MISSING),,$(RUN_CLANG_TIDY_WINDOWS) -clang-tidy-binary $(CLANG_TIDY_WINDOWS) -p build/windows -quiet $(LINT_FILES))
	cppcheck --quiet --error-exitcode=1 --std=c++17 --inline-suppr \
		--enable=warning,style,performance,portability --suppress=missingIncludeSystem \
		--library=googletest --library=posix --project=build/native/compile_commands.json \
		--file-filter='src/*' --file-filter='tests/*'

# Speed and size against a no-libc floor and the tools users would pick
# instead; not part of the tests. See docs/benchmarks.md. The Windows floor is
# built in the Windows tree, by its toolchain, where the cross tools are here.
bench: all
	$(if $(WINDOWS_MISSING),,$(MAKE) $(SUBMAKE_ARGS) windows)
	$(if $(WINDOWS_MISSING),,$(CMAKE) --build --preset windows --target bench_floor_windows)
	$(if $(WINDOWS_ARM64_MISSING),,$(MAKE) $(SUBMAKE_ARGS) windows-arm64)
	$(CMAKE) --build --preset native --target bench

# The release in build/release: the .deb of this machine's processor and of
# each other whose cross tools are here, the Windows zip of x64 and of ARM64
# when their tools are here, the bill of materials, with RELEASE_URL the
# manifests, and SHA256SUMS over all of them; what is left out is said, and
# why. Each package is first made in its own tree's packages/ folder; only a
# musl tool is packaged, and package.py says so where the native tool links glibc.
package: all
	@$(foreach arch,$(filter-out $(CROSS),arm64 armhf),echo "$(arch) .deb skipped: $(MISSING_$(arch))";) true
	$(call package_tree,build/native)
	$(foreach arch,$(CROSS),$(MAKE) $(SUBMAKE_ARGS) $(arch) &&) true
	$(foreach arch,$(CROSS),$(call package_tree,build/$(arch)) &&) true
	$(if $(WINDOWS_MISSING),@echo "Windows x64 zip skipped: $(WINDOWS_MISSING)",$(MAKE) $(SUBMAKE_ARGS) windows)
	$(if $(WINDOWS_MISSING),,$(call package_tree,build/windows))
	$(if $(WINDOWS_ARM64_MISSING),@echo "Windows ARM64 zip skipped: $(WINDOWS_ARM64_MISSING)",$(MAKE) $(SUBMAKE_ARGS) windows-arm64)
	$(if $(WINDOWS_ARM64_MISSING),,$(call package_tree,build/windows-arm64))
	release/release.sh . $(RELEASE) build/native $(addprefix build/,$(CROSS)) $(addprefix --windows ,$(WINDOWS_TREES)) \
	    $(RELEASE_MANIFESTS)

# Signs each Windows tree's randexit.exe with Authenticode, verifies the
# signature, and rebuilds the release around the signed copies, each in its
# tree's signed/ folder with the zip that holds it (the build trees' exes stay unsigned),
# when a code-signing key is given (PKCS12= or PKCS11_MODULE=, ...); signs
# SHA256SUMS with OpenPGP when GPG_KEY= (a fingerprint, with GNUPGHOME=
# optional) is given; either or both. The manifests (RELEASE_URL=) are written
# into the release before SHA256SUMS, so that its signature covers them. The
# keys' settings reach the scripts as make exports every variable given on
# its command line.
sign: package
	@if [ -n "$(PKCS12)$(PKCS11_MODULE)" ] || [ -z "$(GPG_KEY)" ]; then \
	    $(if $(WINDOWS_TREES),,echo "sign: no Windows exe to sign: $(WINDOWS_MISSING)" >&2; exit 1;) \
	    $(foreach tree,$(WINDOWS_TREES),release/sign.sh $(tree) $(tree)/signed &&) \
	    release/release.sh . $(RELEASE) build/native $(addprefix build/,$(CROSS)) \
	        $(foreach tree,$(WINDOWS_TREES),--windows $(tree) --signed $(tree)/signed/randexit-*.zip $(tree)/signed/randexit.exe) \
	        $(RELEASE_MANIFESTS); \
	fi
	@[ -n $(RELEASE_URL_WORD) ] || echo "sign: the release has no manifests; make sign RELEASE_URL=https://... writes them before signing"
	@if [ -n "$(GPG_KEY)" ]; then release/sign_sums.sh $(RELEASE); fi

# winget's and Scoop's manifests for the release's zips, x64 and ARM64, in
# build/release/manifests, with latest-version.txt, and SHA256SUMS again over
# the release. A signed release is refused: its signature is over the sums
# without them, so make sign RELEASE_URL=... writes them and signs again.
manifests:
	@[ -n $(RELEASE_URL_WORD) ] || { echo "make manifests: give the release's base address, RELEASE_URL=https://..." >&2; exit 1; }
	@[ ! -e $(RELEASE)/SHA256SUMS.asc ] || { echo "make manifests: $(RELEASE) is signed, and new manifests would leave SHA256SUMS.asc over the old sums; make sign RELEASE_URL=... GPG_KEY=... writes them and signs again" >&2; exit 1; }
	$(PYTHON) release/manifests.py $(RELEASE) build/windows/project.json $(RELEASE_URL_WORD)
	release/release_sums.sh $(RELEASE)

clean:
	rm -rf build
