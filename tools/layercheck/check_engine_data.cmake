# The engines, the frame and the date modules use the access library through
# its functions: no object of theirs refers to a writable global of the
# library (a data or bss symbol its archive defines). Prints one line per
# such reference and fails when there is any.
#
#   cmake -DNM=<nm> -DLIBRARY=<libkevr.a> -DENGINE_OBJECTS=<objects and archives> -P check_engine_data.cmake
if(NOT NM OR NOT LIBRARY OR NOT ENGINE_OBJECTS)
  message(FATAL_ERROR "enginedata: NM, LIBRARY and ENGINE_OBJECTS must be given")
endif()
find_program(CXXFILT c++filt)

# "<file>: [address] <type> <symbol>" lines of nm -A, as lists of the
# symbols of the given types.
function(nm_symbols files types out)
  execute_process(COMMAND ${NM} -A ${files} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "enginedata: nm failed: ${err}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+):[0-9a-fA-F ]* ([A-Za-z]) ([^ ]+)$")
      set(file "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      set(sym "${CMAKE_MATCH_3}")
      if(type MATCHES "^[${types}]$")
        list(APPEND found "${file} ${sym}")
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The library's writable globals: initialised data, zeroed data, small data, common.
nm_symbols("${LIBRARY}" "BDGSC" data)
foreach(entry IN LISTS data)
  string(REGEX REPLACE "^.* " "" sym "${entry}")
  set(data_${sym} TRUE)
endforeach()

nm_symbols("${ENGINE_OBJECTS}" "U" used)
set(failures 0)
foreach(entry IN LISTS used)
  string(REGEX REPLACE "^(.*) ([^ ]+)$" "\\1" obj "${entry}")
  string(REGEX REPLACE "^(.*) ([^ ]+)$" "\\2" sym "${entry}")
  if(NOT data_${sym})
    continue()
  endif()
  set(name "${sym}")
  if(CXXFILT)
    execute_process(COMMAND ${CXXFILT} "${sym}" OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  get_filename_component(objname "${obj}" NAME)
  message("${objname}: refers to ${name}, a writable global of the library")
  math(EXPR failures "${failures} + 1")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "enginedata: ${failures} reference(s) to the library's globals")
endif()
list(LENGTH used n)
message("enginedata: no engine object refers to a global of the library (${n} references checked)")
