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
