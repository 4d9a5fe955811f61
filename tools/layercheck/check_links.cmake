# The call rule of the access library: an object file of a layer may refer to
# symbols of its own folder and of the layers below it (LAYERS, layers.txt),
# never to one that only a layer above it or a peer defines. A call that must
# run up goes through a hook that the upper layer sets (kevr_obj_cal.h,
# kevr_stk_hooks.h, kevr_init_first). Weak references count as references.
# Prints one line per offending reference and fails when there is any.
#
#   cmake -DNM=<nm> -DLAYERS=<layers.txt> -DOBJECTS=<file> -P check_links.cmake
#
# OBJECTS is a CMake file that sets KEVR_OBJECTS_<folder> to the object files
# of each folder ("." is KEVR_OBJECTS_.); a folder without objects is skipped.
if(NOT NM OR NOT LAYERS OR NOT OBJECTS)
  message(FATAL_ERROR "linkcheck: NM, LAYERS and OBJECTS must be given")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/read_layers.cmake")
kevr_read_layers("${LAYERS}")
include("${OBJECTS}")
find_program(CXXFILT c++filt)

# Rank of each folder; the folders with objects, lowest first.
set(folders "")
foreach(rank RANGE 1 ${KEVR_LAYER_COUNT})
  foreach(name IN LISTS KEVR_LAYER_${rank})
    set(rank_of_${name} ${rank})
    if(KEVR_OBJECTS_${name})
      list(APPEND folders ${name})
    endif()
  endforeach()
endforeach()

# Runs nm over the objects of a folder: `defined` gets "object symbol" pairs of
# the symbols they define, `used` those they refer to. Local symbols are left
# out: only global ones can tie two objects together.
function(read_symbols folder)
  execute_process(COMMAND ${NM} -A ${KEVR_OBJECTS_${folder}}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "linkcheck: nm failed on the objects of ${folder}: ${err}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(defined "")
  set(used "")
  foreach(line IN LISTS lines)
    # "<object>: [address] <type> <symbol>"
    if(line MATCHES "^([^:]+):[0-9a-fA-F ]* ([A-Za-z]) ([^ ]+)$")
      set(obj "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      set(sym "${CMAKE_MATCH_3}")
      if(type STREQUAL "U" OR type STREQUAL "w" OR type STREQUAL "v")
        list(APPEND used "${obj} ${sym}")
      elseif(type MATCHES "^[A-TV-Zu]$")
        list(APPEND defined "${obj} ${sym}")
      endif()
    endif()
  endforeach()
  set(defined "${defined}" PARENT_SCOPE)
  set(used "${used}" PARENT_SCOPE)
endfunction()

# def_<symbol>: the folders that define it.
foreach(folder IN LISTS folders)
  read_symbols(${folder})
  set(used_${folder} "${used}")
  foreach(entry IN LISTS defined)
    string(REGEX REPLACE "^.* " "" sym "${entry}")
    list(APPEND def_${sym} ${folder})
  endforeach()
endforeach()

set(failures 0)
foreach(folder IN LISTS folders)
  set(rank ${rank_of_${folder}})
  foreach(entry IN LISTS used_${folder})
    string(REGEX REPLACE "^(.*) ([^ ]+)$" "\\1" obj "${entry}")
    string(REGEX REPLACE "^(.*) ([^ ]+)$" "\\2" sym "${entry}")
    if(NOT DEFINED def_${sym})
      continue()  # the C and C++ libraries, or nowhere
    endif()
    set(ok FALSE)
    set(where "")
    foreach(d IN LISTS def_${sym})
      if(d STREQUAL folder OR rank_of_${d} LESS rank)
        set(ok TRUE)
        break()
      endif()
      list(APPEND where ${d})
    endforeach()
    if(ok)
      continue()
    endif()
    list(REMOVE_DUPLICATES where)
    set(name "${sym}")
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} "${sym}" OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    get_filename_component(objname "${obj}" NAME)
    list(JOIN where ", " where)
    set(kind "above")
    foreach(d IN LISTS def_${sym})
      if(rank_of_${d} EQUAL rank)
        set(kind "a peer of")
      endif()
    endforeach()
    if(kind STREQUAL "above")
      message("${folder}/${objname}: refers to ${name}, defined only in ${where}, above ${folder}")
    else()
      message("${folder}/${objname}: refers to ${name}, defined only in ${where}, a peer of ${folder}")
    endif()
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "linkcheck: ${failures} reference(s) against the layer order")
endif()
message("linkcheck: no object of a layer refers to a layer above it or to a peer")
