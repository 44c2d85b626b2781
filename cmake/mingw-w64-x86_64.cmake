# Cross-compiles Pellacot for Windows x86-64 with Debian's mingw-w64 compilers
# (the posix thread model, which std::thread and std::mutex need) against the
# libraries that scripts/windows/deps.sh builds into a prefix:
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DPELLACOT_WINDOWS_PREFIX=/path/to/prefix
# (or PELLACOT_WINDOWS_PREFIX in the environment). Programs built with it run
# under wine, and ctest runs the test programs through scripts/windows/wine.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLACOT_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLACOT_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLACOT_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLACOT_MINGW_HOST}-windres)
set(CMAKE_AR ${PELLACOT_MINGW_HOST}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${PELLACOT_MINGW_HOST}-ranlib CACHE FILEPATH "Ranlib")

if(NOT PELLACOT_WINDOWS_PREFIX AND DEFINED ENV{PELLACOT_WINDOWS_PREFIX})
    set(PELLACOT_WINDOWS_PREFIX "$ENV{PELLACOT_WINDOWS_PREFIX}")
endif()
if(NOT PELLACOT_WINDOWS_PREFIX)
    message(FATAL_ERROR "Set PELLACOT_WINDOWS_PREFIX to the prefix scripts/windows/deps.sh built")
endif()
get_filename_component(PELLACOT_WINDOWS_PREFIX "${PELLACOT_WINDOWS_PREFIX}" ABSOLUTE)
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLACOT_WINDOWS_PREFIX)

# Libraries, headers and CMake packages come from the prefix and the mingw
# sysroot only; programs (moc, rcc, uic, pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${PELLACOT_WINDOWS_PREFIX}" /usr/${PELLACOT_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files and nothing of the build machine.
set(ENV{PKG_CONFIG_LIBDIR} "${PELLACOT_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# libgcc, libstdc++ and winpthread linked in statically: the programs and
# DLLs then need none of the compiler's run-time DLLs beside them. Libraries
# of the prefix are linked by the full path of their import library, so
# -static does not turn them into static links.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs and anything CMake runs for the target go through wine, with
# the prefix's DLLs (GLib, GMime, Qt) on wine's search path.
get_filename_component(_pellacot_wine "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_pellacot_wine};--dll-path;${PELLACOT_WINDOWS_PREFIX}/bin")

# Qt's tools (moc, rcc, uic) are the build machine's Qt of the same version.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
