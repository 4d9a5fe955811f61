# Runs the engines' globals check over a small library archive and engine
# objects compiled here: calls and read-only tables of the library pass, a
# reference to one of its writable globals fails with the report that names it.
#
#   cmake -DCHECKER=<check_engine_data.cmake> -DCXX=<compiler> -DAR=<ar> -DNM=<nm> -DWORK=<scratch dir>
#         -P enginedata_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/check_cases.cmake")

# case | the engine object's text | "pass" or a text the report holds
# (in the texts @ stands for the semicolon, which would split the lists)

set(cases
  "calls and constants|int lib_fn()@ extern const int lib_table[2]@\nint eng() { return lib_fn() + lib_table[1]@ }|pass"
  "a zeroed global|extern int lib_flag@\nint eng() { return lib_flag@ }|eng.cpp.o: refers to lib_flag, a writable global of the library"
  "an initialised global written|extern char lib_dir[8]@\nvoid eng() { lib_dir[0] = 0@ }|eng.cpp.o: refers to lib_dir, a writable global of the library"
)

set(library_text "int lib_flag@ char lib_dir[8] = \"/lib/\"@ extern const int lib_table[2] = {1, 2}@\nint lib_fn() { return lib_flag@ }")
macro(compile name text)
  string(REPLACE "@" ";" body "${text}")
  file(WRITE "${root}/${name}.cpp" "${body}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -c "${root}/${name}.cpp" -o "${root}/${name}.cpp.o"
                  RESULT_VARIABLE crc ERROR_VARIABLE cerr)
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "enginedata test: cannot compile ${name}.cpp: ${cerr}")
  endif()
endmacro()

set(failed 0)
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 text)
  list(GET parts 2 expect)
  math(EXPR n "${n} + 1")
  set(root "${WORK}/case${n}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  compile(lib "${library_text}")
  execute_process(COMMAND ${AR} rcs "${root}/liblib.a" "${root}/lib.cpp.o" RESULT_VARIABLE arc)
  compile(eng "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DLIBRARY=${root}/liblib.a -DENGINE_OBJECTS=${root}/eng.cpp.o
                          -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  kevr_case_verdict("${what}" "${expect}" "${rc}" "${out}${err}" engine)
endforeach()

kevr_cases_summary(${n} ${failed} "enginedata check")
