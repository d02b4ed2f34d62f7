# Cross-builds for another Linux processor with Debian's GCC cross toolchain
# for the GNU triplet in RANDEXIT_TARGET_TRIPLET (aarch64-linux-gnu,
# arm-linux-gnueabihf), and runs the built programs under qemu-user, so CTest
# can test them. The tool's musl comes from that architecture's musl-dev
# (RandexitLinuxLinking); the unit tests link the triplet's glibc dynamically,
# so qemu is pointed at /usr/<triplet> for its dynamic loader and libraries.

# Read again for every try_compile project, which sees only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANDEXIT_TARGET_TRIPLET)
if(NOT RANDEXIT_TARGET_TRIPLET MATCHES "^([a-z0-9_]+)-linux-gnu[a-z0-9_]*$")
    message(FATAL_ERROR "RANDEXIT_TARGET_TRIPLET is '${RANDEXIT_TARGET_TRIPLET}'; it takes the GNU triplet of a "
                        "Debian cross toolchain, such as aarch64-linux-gnu or arm-linux-gnueabihf")
endif()
set(RANDEXIT_TARGET_CPU "${CMAKE_MATCH_1}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${RANDEXIT_TARGET_CPU}")

# What the build needs, found before any language is enabled (ToolchainNeeds);
# `cmake -P` on this file needs RANDEXIT_TARGET_TRIPLET given.
string(MAKE_C_IDENTIFIER "${RANDEXIT_TARGET_TRIPLET}" RANDEXIT_TARGET_ID)
# Debian's name for the triplet's architecture, which names its packages.
execute_process(COMMAND dpkg-architecture -t "${RANDEXIT_TARGET_TRIPLET}" -qDEB_HOST_ARCH
                OUTPUT_VARIABLE RANDEXIT_TARGET_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT RANDEXIT_TARGET_DEB_ARCH)
    set(RANDEXIT_TARGET_DEB_ARCH "${RANDEXIT_TARGET_CPU}")
endif()
# qemu names its 32-bit Arm emulator for the architecture, not for the
# triplet's CPU field (arm, armv7l, ...).
set(RANDEXIT_QEMU_CPU "${RANDEXIT_TARGET_CPU}")
if(RANDEXIT_TARGET_CPU MATCHES "^arm")
    set(RANDEXIT_QEMU_CPU arm)
endif()
find_program(RANDEXIT_CC_${RANDEXIT_TARGET_ID} "${RANDEXIT_TARGET_TRIPLET}-gcc")
find_program(RANDEXIT_CXX_${RANDEXIT_TARGET_ID} "${RANDEXIT_TARGET_TRIPLET}-g++")
find_program(RANDEXIT_QEMU_${RANDEXIT_QEMU_CPU} "qemu-${RANDEXIT_QEMU_CPU}-static")
# The shipped tool links the triplet's musl (RandexitLinuxLinking finds and
# tries it); its libc.a says whether that musl-dev is installed.
string(REGEX REPLACE "-gnu([a-z0-9_]*)$" "-musl\\1" musl_triplet "${RANDEXIT_TARGET_TRIPLET}")
set(missing "")
if(NOT RANDEXIT_CC_${RANDEXIT_TARGET_ID} OR NOT RANDEXIT_CXX_${RANDEXIT_TARGET_ID})
    list(APPEND missing "${RANDEXIT_TARGET_TRIPLET}-g++ (Debian package g++-${RANDEXIT_TARGET_TRIPLET})")
endif()
if(NOT EXISTS "/usr/lib/${musl_triplet}/libc.a")
    list(APPEND missing "musl for ${RANDEXIT_TARGET_DEB_ARCH} (Debian package musl-dev:${RANDEXIT_TARGET_DEB_ARCH})")
endif()
if(NOT RANDEXIT_QEMU_${RANDEXIT_QEMU_CPU})
    list(APPEND missing "qemu-${RANDEXIT_QEMU_CPU}-static, which runs the tests (Debian package qemu-user-static)")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ToolchainNeeds.cmake")
randexit_toolchain_needs(missing "the ${RANDEXIT_TARGET_DEB_ARCH} build needs them, after dpkg --add-architecture ${RANDEXIT_TARGET_DEB_ARCH}")
set(CMAKE_C_COMPILER "${RANDEXIT_CC_${RANDEXIT_TARGET_ID}}")
set(CMAKE_CXX_COMPILER "${RANDEXIT_CXX_${RANDEXIT_TARGET_ID}}")

set(CMAKE_FIND_ROOT_PATH "/usr/${RANDEXIT_TARGET_TRIPLET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The unit tests link the triplet's glibc dynamically, so qemu is pointed at
# /usr/<triplet> for its dynamic loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR "${RANDEXIT_QEMU_${RANDEXIT_QEMU_CPU}};-L;/usr/${RANDEXIT_TARGET_TRIPLET}")
