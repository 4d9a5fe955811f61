# Runs the call check over small layered sets of objects, one per case,
# compiled here: a sound set passes, and each planted object fails with the
# report that names its reference.
#
#   cmake -DCHECKER=<check_links.cmake> -DCXX=<compiler> -DNM=<nm> -DWORK=<scratch dir>
#         -P linkcheck_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/check_cases.cmake")

# The sound set: each layer calls the one below; "." and kernel share the
# bottom line, peer1 and peer2 the top one.

set(sound
  ".|base.cpp|int base_fn() { return 1@ }"
  "kernel|k.cpp|int kernel_fn() { return 2@ }"
  "lower|low.cpp|#include <cstring>\nint base_fn()@ int kernel_fn()@\nint low_fn(const char* s) { return base_fn() + kernel_fn() + int(std::strlen(s))@ }"
  "upper|up.cpp|int low_fn(const char*)@\nint up_fn() { return low_fn(\"x\")@ }"
  "peer1|p.cpp|int up_fn()@\nint p_fn() { return up_fn()@ }"
  "peer2|q.cpp|int q_fn() { return 3@ }")

# case | planted objects (folder|file|text, joined by ^) | "pass" or a text the report holds
# (in the texts @ stands for the semicolon, which would split the lists)
set(cases
  "sound||pass"
  "call up|lower|bad.cpp|int up_fn()@\nint bad() { return up_fn()@ }|lower/bad.cpp.o: refers to up_fn(), defined only in upper, above lower"
  "bottom calling a layer|.|bad.cpp|int low_fn(const char*)@\nint bad() { return low_fn(\"\")@ }|./bad.cpp.o: refers to low_fn(char const*), defined only in lower, above ."
  "call of a peer|peer1|bad.cpp|int q_fn()@\nint bad() { return q_fn()@ }|peer1/bad.cpp.o: refers to q_fn(), defined only in peer2, a peer of peer1"
  "weak reference up|lower|bad.cpp|int up_fn() __attribute__((weak))@\nint bad() { return up_fn ? up_fn() : 0@ }|lower/bad.cpp.o: refers to up_fn(), defined only in upper, above lower"
  "global variable above|lower|bad.cpp|extern int up_table[4]@\nint bad() { return up_table[0]@ }^upper|table.cpp|int up_table[4]@|lower/bad.cpp.o: refers to up_table, defined only in upper, above lower"
  "defined below as well|lower|use.cpp|int both()@\nint use() { return both()@ }^lower|both.cpp|__attribute__((weak)) int both() { return 1@ }^upper|both.cpp|int both() { return 2@ }|pass"
)

# Compiles one "folder|file|text" into the case's tree and adds its object to
# the folder's list.
macro(plant spec)
  string(REPLACE "|" ";" p "${spec}")
  list(GET p 0 folder)
  list(GET p 1 file)
  list(GET p 2 text)
  set(src "${root}/${folder}/${file}")
  set(obj "${root}/${folder}/${file}.o")
  string(REPLACE "@" ";" text "${text}")
  file(WRITE "${src}" "${text}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -c "${src}" -o "${obj}" RESULT_VARIABLE crc ERROR_VARIABLE cerr)
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "linkcheck test: cannot compile ${folder}/${file}: ${cerr}")
  endif()
  list(APPEND objs_${folder} "${obj}")
endmacro()

set(failed 0)
set(n 0)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^[^|]*" what "${case}")
  string(REGEX MATCH "[^|]*$" expect "${case}")
  string(REGEX REPLACE "^[^|]*\\|(.*)\\|[^|]*$" "\\1" planted "${case}")
  math(EXPR n "${n} + 1")
  set(root "${WORK}/case${n}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/layers.txt" "# lowest first\nkernel .\nlower\nupper\npeer1 peer2\n")
  foreach(folder . kernel lower upper peer1 peer2)
    set(objs_${folder} "")
  endforeach()
  foreach(spec IN LISTS sound)
    plant("${spec}")
  endforeach()
  if(NOT planted STREQUAL "")
    string(REPLACE "^" ";" specs "${planted}")
    foreach(spec IN LISTS specs)
      plant("${spec}")
    endforeach()
  endif()
  set(list_text "")
  foreach(folder . kernel lower upper peer1 peer2)
    string(APPEND list_text "set(KEVR_OBJECTS_${folder} \"${objs_${folder}}\")\n")
  endforeach()
  file(WRITE "${root}/objects.cmake" "${list_text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DLAYERS=${root}/layers.txt -DOBJECTS=${root}/objects.cmake
                          -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  kevr_case_verdict("${what}" "${expect}" "${rc}" "${out}${err}" set)
endforeach()

kevr_cases_summary(${n} ${failed} "link check")
