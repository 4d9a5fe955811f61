# The include rule of the access library: a file may include headers of its own
# folder and of the layers below it (LIB_DIR/layers.txt), never one above or a
# peer's, never the top headers kevr.h and kevr_engine.h, and nothing outside
# the library by a quoted include.
#
# And of the engine side beside the library (the folders of `engine_rules`
# below that exist next to LIB_DIR): a file of the engines, the frame, their
# shared code or the date modules includes from the library only kevr.h and
# kevr_engine.h, and otherwise only headers of the folders its rule names (its
# own, the frame, engines/shared, QEL's interfaces in host/), never another
# engine's.
#
# Prints one line per broken include and fails when there is any.
#
#   cmake -DLIB_DIR=<accesslib> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT LIB_DIR OR NOT EXISTS "${LIB_DIR}/layers.txt")
  message(FATAL_ERROR "layercheck: LIB_DIR must name a folder with layers.txt")
endif()
get_filename_component(LIB_DIR "${LIB_DIR}" ABSOLUTE)

# Rank of each folder: the line of layers.txt it is on.
include("${CMAKE_CURRENT_LIST_DIR}/read_layers.cmake")
kevr_read_layers("${LIB_DIR}/layers.txt")
set(folders "")
foreach(rank RANGE 1 ${KEVR_LAYER_COUNT})
  foreach(name IN LISTS KEVR_LAYER_${rank})
    if(DEFINED rank_of_${name})
      message(FATAL_ERROR "layercheck: ${name} is listed twice in layers.txt")
    endif()
    set(rank_of_${name} ${rank})
    list(APPEND folders ${name})
  endforeach()
endforeach()

# The folder of a file inside LIB_DIR ("." for the files at the top).
function(folder_of path out)
  file(RELATIVE_PATH rel "${LIB_DIR}" "${path}")
  if(rel MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "." PARENT_SCOPE)
  endif()
endfunction()

set(failures 0)
macro(broken text)
  message("${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${LIB_DIR}/*.h" "${LIB_DIR}/*.cpp")
list(SORT sources)
foreach(src IN LISTS sources)
  file(RELATIVE_PATH src_rel "${LIB_DIR}" "${src}")
  if(src_rel STREQUAL "kevr.h" OR src_rel STREQUAL "kevr_engine.h")
    continue()
  endif()
  folder_of("${src}" src_folder)
  if(NOT DEFINED rank_of_${src_folder})
    broken("${src_rel}: folder ${src_folder} is not a layer of layers.txt")
    continue()
  endif()
  get_filename_component(src_dir "${src}" DIRECTORY)
  file(STRINGS "${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${inc}")
    # Quoted includes are looked up beside the file first, then from LIB_DIR.
    get_filename_component(target "${name}" ABSOLUTE BASE_DIR "${src_dir}")
    if(NOT EXISTS "${target}")
      get_filename_component(target "${name}" ABSOLUTE BASE_DIR "${LIB_DIR}")
    endif()
    file(RELATIVE_PATH target_rel "${LIB_DIR}" "${target}")
    if(NOT EXISTS "${target}" OR target_rel MATCHES "^\\.\\./")
      broken("${src_rel}: includes \"${name}\", which is not a header of the library")
      continue()
    endif()
    if(target_rel STREQUAL "kevr.h")
      broken("${src_rel}: includes the public header kevr.h")
      continue()
    endif()
    if(target_rel STREQUAL "kevr_engine.h")
      broken("${src_rel}: includes the engine header kevr_engine.h")
      continue()
    endif()
    folder_of("${target}" target_folder)
    if(NOT DEFINED rank_of_${target_folder})
      broken("${src_rel}: includes ${target_rel} of ${target_folder}, which is not a layer of layers.txt")
    elseif(rank_of_${target_folder} GREATER rank_of_${src_folder})
      broken("${src_rel}: includes ${target_rel}, a header of ${target_folder}, which is above ${src_folder}")
    elseif(rank_of_${target_folder} EQUAL rank_of_${src_folder} AND NOT target_folder STREQUAL src_folder)
      broken("${src_rel}: includes ${target_rel} of ${target_folder}, a peer of ${src_folder}")
    endif()
  endforeach()
endforeach()

# ---- The engine side ----------------------------------------------------------------
# folder | the folders (besides the library's two top headers) its files may
# include from, in the order they are searched after the file's own folder.
# The catalog writer of the security engine runs the engine on the stand-in.
set(engine_rules
  "engines/frame|engines/frame,engines/shared,host"
  "engines/shared|engines/shared,engines/frame,host"
  "engines/security|engines/security,engines/frame,engines/shared,host"
  "engines/security/defcat|engines/security/defcat,engines/security,engines/frame,engines/shared,host,qelhost"
  "engines/merged|engines/merged,engines/frame,engines/shared,host"
  "datemods|datemods,engines/frame,engines/shared,host")
get_filename_component(top "${LIB_DIR}" DIRECTORY)
get_filename_component(lib_name "${LIB_DIR}" NAME)

# The folder of the rules (or the library) that holds path, the longest that
# does; "" for none.
function(side_of path out)
  file(RELATIVE_PATH rel "${top}" "${path}")
  set(best "")
  foreach(rule IN LISTS engine_rules)
    string(REGEX REPLACE "\\|.*" "" f "${rule}")
    string(LENGTH "${f}" fl)
    string(LENGTH "${best}" bl)
    if((rel MATCHES "^${f}/") AND fl GREATER bl)
      set(best "${f}")
    endif()
  endforeach()
  foreach(f host qelhost ${lib_name})
    if(best STREQUAL "" AND rel MATCHES "^${f}/")
      set(best "${f}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(checked_engine_files 0)
foreach(rule IN LISTS engine_rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  if(NOT IS_DIRECTORY "${top}/${folder}")
    continue()
  endif()
  file(GLOB files LIST_DIRECTORIES false "${top}/${folder}/*.h" "${top}/${folder}/*.cpp")
  list(SORT files)
  foreach(src IN LISTS files)
    math(EXPR checked_engine_files "${checked_engine_files} + 1")
    file(RELATIVE_PATH src_rel "${top}" "${src}")
    get_filename_component(src_dir "${src}" DIRECTORY)
    file(STRINGS "${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${inc}")
      # Beside the file first, then the folders of its rule, then the library.
      set(target "")
      foreach(base "${src_dir}" ${allowed} ${lib_name})
        if(NOT IS_ABSOLUTE "${base}")
          set(base "${top}/${base}")
        endif()
        get_filename_component(t "${name}" ABSOLUTE BASE_DIR "${base}")
        if(EXISTS "${t}" AND NOT IS_DIRECTORY "${t}")
          set(target "${t}")
          break()
        endif()
      endforeach()
      if(target STREQUAL "")
        broken("${src_rel}: includes \"${name}\", which none of its folders holds")
        continue()
      endif()
      side_of("${target}" side)
      file(RELATIVE_PATH target_rel "${top}" "${target}")
      if(side STREQUAL lib_name)
        if(NOT target_rel STREQUAL "${lib_name}/kevr.h" AND NOT target_rel STREQUAL "${lib_name}/kevr_engine.h")
          broken("${src_rel}: includes ${target_rel}, a header inside the library (the engine side uses kevr.h and kevr_engine.h)")
        endif()
      elseif(NOT side IN_LIST allowed)
        broken("${src_rel}: includes ${target_rel} of ${side}, which ${folder} does not include from")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "layercheck: ${failures} include(s) against the layer order")
endif()
message("layercheck: every include of the library follows the layer order, and the engine side (${checked_engine_files} files) includes the library through kevr.h and kevr_engine.h")
