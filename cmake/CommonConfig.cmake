# One place for the language standard, warnings and sanitizer flags; every
# target links pellacot_config.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_library(pellacot_config INTERFACE)
target_compile_features(pellacot_config INTERFACE cxx_std_20)
target_compile_options(pellacot_config INTERFACE -Wall -Wextra)
target_compile_definitions(pellacot_config INTERFACE QT_NO_CONTEXTLESS_CONNECT)

if(PELLACOT_SANITIZE)
  target_compile_options(pellacot_config INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pellacot_config INTERFACE -fsanitize=address,undefined)
endif()

# ThreadSanitizer: the engine's and the mail readers' threads (the parallel
# byte scan, the message parsing pipeline). It cannot be combined with ASan.
option(PELLACOT_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(PELLACOT_SANITIZE_THREAD)
  if(PELLACOT_SANITIZE)
    message(FATAL_ERROR "PELLACOT_SANITIZE and PELLACOT_SANITIZE_THREAD exclude each other")
  endif()
  target_compile_options(pellacot_config INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(pellacot_config INTERFACE -fsanitize=thread)
endif()

# The hardening a Debian build gives its programs (dpkg-buildflags): checked
# string and memory functions, stack protection, and relocations made
# read-only before the program starts. The programs read outside bytes (mail
# archives), so a bug there should stop them rather than be exploited.
# Sanitizer and fuzz builds do their own checking (and fortified functions
# would hide calls from the sanitizers).
option(PELLACOT_HARDEN "Build with fortified functions, stack protector and full RELRO" ON)
if(PELLACOT_HARDEN AND NOT PELLACOT_SANITIZE AND NOT PELLACOT_SANITIZE_THREAD AND NOT PELLACOT_BUILD_FUZZ)
  target_compile_options(pellacot_config INTERFACE -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  if(WIN32)
    # Windows has no RELRO: the loader's address randomisation (64-bit, high
    # entropy) and no execution from data pages take its place. The stack
    # protector needs its run-time support (libssp) linked in.
    target_link_options(pellacot_config INTERFACE -fstack-protector-strong
      -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    target_link_options(pellacot_config INTERFACE -Wl,-z,relro -Wl,-z,now)
  endif()
endif()
