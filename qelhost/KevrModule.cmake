# kevr_add_module(<name> [TEST] SOURCES <src>... [LIBS <lib>...])
#
# Builds a module that QEL loads: a shared object <name>.so (no "lib"
# prefix) that exports only its connection symbols mcn_main, mcn_table and
# mcn_image. Everything else stays inside the image: sources compile with
# hidden visibility, the static libraries it links (the access library, the
# frame) are kept out of the dynamic symbol table, and a version script makes
# every other symbol local. Undefined symbols are refused at link time (but
# in the fuzz build), so a module can reach QEL only through the anchors
# mcn_main receives. The system's modules land in one directory of the
# build, KEVR_MODULE_DIR, where `qel` looks for modules by default, and are
# installed into KEVR_INSTALL_MODULE_DIR; a TEST module (one the tests load)
# lands in KEVR_TEST_MODULE_DIR and is not installed.
set(KEVR_MODULE_DIR ${CMAKE_BINARY_DIR}/modules CACHE INTERNAL "Where the build puts the modules QEL loads")
set(KEVR_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/testmodules CACHE INTERNAL "Where the build puts the tests' modules")
# QEL's catalogs of the build (the `qel` runner's default catalog directory):
# catalog LIB.CAT is the directory LIB/CAT below it, lower case.
set(KEVR_CATALOG_DIR ${CMAKE_BINARY_DIR}/catalog CACHE INTERNAL "Where the build keeps QEL's catalogs")
function(kevr_add_module name)
  cmake_parse_arguments(KM "TEST" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${KM_SOURCES})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  file(GENERATE OUTPUT ${map} CONTENT "{\n  global:\n    mcn_main;\n    mcn_table;\n    mcn_image;\n  local:\n    *;\n};\n")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  if(KM_TEST)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KEVR_TEST_MODULE_DIR})
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KEVR_MODULE_DIR})
    install(TARGETS ${name} LIBRARY DESTINATION ${KEVR_INSTALL_MODULE_DIR} COMPONENT kevr)
  endif()
  target_link_libraries(${name} PRIVATE qelhost_api ${KM_LIBS})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${map}"
    "LINKER:--exclude-libs,ALL")
  # In the fuzz build the sanitizer runtimes live in the fuzzer that loads
  # the module, so their symbols are undefined here until then.
  if(NOT KEVR_FUZZ)
    target_link_options(${name} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()
