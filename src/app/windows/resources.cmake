# pellacot_windows_resources(TARGET DESCRIPTION): the icon, the manifest
# (per-monitor DPI awareness, UTF-8 as the 8-bit code page) and the version
# of a Windows program, compiled into it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PELLACOT_ICO ${PROJECT_BINARY_DIR}/pellacot.ico)
set(pellacot_ico_pngs)
foreach(size 16 24 32 48 64 128 256)
  if(EXISTS ${PROJECT_SOURCE_DIR}/data/icons/pellacot-${size}.png)
    list(APPEND pellacot_ico_pngs ${PROJECT_SOURCE_DIR}/data/icons/pellacot-${size}.png)
  endif()
endforeach()
add_custom_command(OUTPUT ${PELLACOT_ICO}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/makeico.py ${PELLACOT_ICO} ${pellacot_ico_pngs}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/makeico.py ${pellacot_ico_pngs}
  COMMENT "Packing the application icon")
add_custom_target(pellacot_ico DEPENDS ${PELLACOT_ICO})

function(pellacot_windows_resources target description)
  set(PELLACOT_RC_NAME ${target})
  set(PELLACOT_RC_DESCRIPTION ${description})
  set(PELLACOT_MANIFEST ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pellacot.manifest)
  set(rc ${PROJECT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pellacot.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${PELLACOT_ICO};${PELLACOT_MANIFEST}")
  add_dependencies(${target} pellacot_ico)
endfunction()
