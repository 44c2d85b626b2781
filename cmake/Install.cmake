# The documentation an install carries: the manual, the man pages and the
# licence, all in the GNU folders. Included from the top-level CMakeLists.txt
# after the targets.

# Directories the install makes are world-readable whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual; the window looks for it beside itself first (an uninstalled
# build), then in the documentation folder, by this path from the bin folder.
install(FILES ${PROJECT_SOURCE_DIR}/docs/pellacot.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(RELATIVE_PATH pellacot_docfolder_from_binfolder ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
target_compile_definitions(pellacot_settings
  PRIVATE PELLACOT_DOCFOLDER_FROM_BINFOLDER="${pellacot_docfolder_from_binfolder}")

# The licence text, and the summary in Debian's copyright format that points
# to the system's copy of the GPL.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages, compressed as man-db reads them and Debian ships them (gzip -n:
# no name or time stamp, so the bytes depend on the page alone).
set(pellacot_manpages pellacot-cli.1)
if(PELLACOT_BUILD_UI)
  list(APPEND pellacot_manpages pellacot.1)
endif()
find_program(PELLACOT_GZIP gzip)
set(pellacot_manfiles)
foreach(page ${pellacot_manpages})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  if(PELLACOT_GZIP)
    set(target ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${target}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${PELLACOT_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Compressing the man page ${page}"
      VERBATIM)
    list(APPEND pellacot_manfiles ${target})
  else()
    list(APPEND pellacot_manfiles ${source})
  endif()
endforeach()
add_custom_target(pellacot_manpages ALL DEPENDS ${pellacot_manfiles})
install(FILES ${pellacot_manfiles} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
