# The verdict of the cases that the tests of tools/layercheck run a check on.
#
# kevr_case_verdict(<case> <expected> <rc> <report> <what a sound input is>):
# a case expected to "pass" must leave the check's status 0; any other case
# must fail it with a report that holds the expected text. Counts a failed
# case in `failed` and prints why.
function(kevr_case_verdict what expect rc report sound)
  if(expect STREQUAL "pass")
    if(NOT rc EQUAL 0)
      message("FAIL ${what}: the check refused a sound ${sound}:\n${report}")
      math(EXPR failed "${failed} + 1")
    endif()
  else()
    string(FIND "${report}" "${expect}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message("FAIL ${what}: expected a failure reporting \"${expect}\", got (${rc}):\n${report}")
      math(EXPR failed "${failed} + 1")
    endif()
  endif()
  set(failed ${failed} PARENT_SCOPE)
endfunction()

# kevr_cases_summary(<cases run> <failed> <check name>): the counts, and a
# failure of the test when a case failed.
function(kevr_cases_summary n failed name)
  math(EXPR passed "${n} - ${failed}")
  message("${passed} passed, ${failed} failed")
  if(failed GREATER 0)
    message(FATAL_ERROR "${name} cases failed")
  endif()
endfunction()
