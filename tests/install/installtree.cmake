# Installs the build tree BUILD_DIR under DESTDIR with the prefix /usr, as the
# Debian package does, starting from an empty DESTDIR.
#   cmake -DBUILD_DIR=... -DDESTDIR=... -P installtree.cmake
file(REMOVE_RECURSE ${DESTDIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (${result}):\n${output}")
endif()
message(STATUS "Installed into ${DESTDIR}")
