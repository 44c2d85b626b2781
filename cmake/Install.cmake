# The documentation an install carries: the manual, the man pages and the
# licence, all in the GNU folders. Included from the top-level CMakeLists.txt
# after the targets.
#
# Every file belongs to one component, and each component is one Debian
# package (Packaging.cmake): cli is pellacot-cli, its man page, completions
# and the manual; gui is the window program with its man page, desktop
# entry, metainfo and icons. Each package has its copyright summary and
# change log in a documentation folder of its own name.

# Directories the install makes are world-readable whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual; the window looks for it beside itself first (an uninstalled
# build), then in the documentation folder, by this path from the bin folder.
install(FILES ${PROJECT_SOURCE_DIR}/docs/pellacot.html DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT cli)
file(RELATIVE_PATH pellacot_docfolder_from_binfolder ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
target_compile_definitions(pellacot_settings
  PRIVATE PELLACOT_DOCFOLDER_FROM_BINFOLDER="${pellacot_docfolder_from_binfolder}")

# The licence: the summary in Debian's copyright format, which points to the
# system's copy of the GPL, and the whole text. The Debian packages leave the
# text out (its component is not packaged, see Packaging.cmake): Debian keeps
# one copy of the GPL for all packages.
# pellacot-cli's documentation folder, beside the package's own.
set(pellacot_cli_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellacot-cli)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${pellacot_cli_docdir} COMPONENT cli)
if(PELLACOT_BUILD_UI)
  install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT gui)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

# Man pages and the change log, compressed as man-db reads them and Debian
# ships them (gzip -n: no name or time stamp, so the bytes depend on the text
# alone). Without gzip they are installed as they are.
find_program(PELLACOT_GZIP gzip)
# pellacot_compressed(SOURCE NAME VARIABLE): the file to install for SOURCE,
# compressed into the build folder as NAME.gz; its path in VARIABLE.
function(pellacot_compressed source name variable)
  if(NOT PELLACOT_GZIP)
    set(${variable} ${source} PARENT_SCOPE)
    return()
  endif()
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${PELLACOT_GZIP} -9 -n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${variable} ${copy}.gz PARENT_SCOPE)
endfunction()

set(pellacot_compressedfiles)
pellacot_compressed(${PROJECT_SOURCE_DIR}/docs/man/pellacot-cli.1 pellacot-cli.1 file)
install(FILES ${file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
list(APPEND pellacot_compressedfiles ${file})
pellacot_compressed(${PROJECT_SOURCE_DIR}/data/changelog changelog file)
install(FILES ${file} DESTINATION ${pellacot_cli_docdir} COMPONENT cli)
list(APPEND pellacot_compressedfiles ${file})
if(PELLACOT_BUILD_UI)
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT gui)
  pellacot_compressed(${PROJECT_SOURCE_DIR}/docs/man/pellacot.1 pellacot.1 file)
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
  list(APPEND pellacot_compressedfiles ${file})
endif()
add_custom_target(pellacot_compressed ALL DEPENDS ${pellacot_compressedfiles})
