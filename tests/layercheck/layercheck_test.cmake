# Runs the layer check over small library trees, one per case: a sound tree
# passes, and each planted include fails with the report that names it.
#
#   cmake -DCHECKER=<check_layers.cmake> -DWORK=<scratch dir> -P layercheck_test.cmake

include("${CMAKE_CURRENT_LIST_DIR}/check_cases.cmake")

# case | file planted | its text | expected: "pass" or a text the report holds

set(cases
  "sound|lower/low.cpp|#include \"low.h\"\n#include \"../base.h\"\n#include \"base.h\"\n#include \"kernel/k.h\"\n|pass"
  "upward beside the file|lower/low.cpp|#include \"../upper/up.h\"\n|lower/low.cpp: includes upper/up.h, a header of upper, which is above lower"
  "upward from the library root|lower/low.h|#include \"upper/up.h\"\n|lower/low.h: includes upper/up.h, a header of upper, which is above lower"
  "bottom file including a layer|base2.h|#include \"lower/low.h\"\n|base2.h: includes lower/low.h, a header of lower, which is above ."
  "peer|peer1/p.cpp|#include \"../peer2/q.h\"\n|peer1/p.cpp: includes peer2/q.h of peer2, a peer of peer1"
  "public header|upper/up.cpp|#include \"../kevr.h\"\n|upper/up.cpp: includes the public header kevr.h"
  "outside the library|lower/low.cpp|#include \"../../host/h.h\"\n|not a header of the library"
  "missing header|lower/low.cpp|#include \"gone.h\"\n|lower/low.cpp: includes \"gone.h\", which is not a header of the library"
  "folder without a layer|extra/x.cpp|#include \"../base.h\"\n|extra/x.cpp: folder extra is not a layer of layers.txt"
  "library including the engine header|upper/up.cpp|#include \"../kevr_engine.h\"\n|upper/up.cpp: includes the engine header kevr_engine.h"
  "engine on the top headers|../engines/merged/m.cpp|#include \"kevr.h\"\n#include \"kevr_engine.h\"\n#include \"eng_s.h\"\n#include \"../frame/f.h\"\n|pass"
  "engine into the library|../engines/merged/m.cpp|#include \"kevr.h\"\n#include \"lower/low.h\"\n|engines/merged/m.cpp: includes accesslib/lower/low.h, a header inside the library"
  "engine into another engine|../engines/merged/m.cpp|#include \"../security/s.h\"\n|engines/merged/m.cpp: includes engines/security/s.h of engines/security, which engines/merged does not include from"
  "date module into an engine|../datemods/d.cpp|#include \"s.h\"\n|datemods/d.cpp: includes \"s.h\", which none of its folders holds"
)

set(failed 0)
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 planted)
  list(GET parts 2 text)
  list(GET parts 3 expect)
  math(EXPR n "${n} + 1")
  set(root "${WORK}/case${n}/accesslib")
  file(REMOVE_RECURSE "${WORK}/case${n}")
  file(WRITE "${root}/layers.txt" "# lowest first\nkernel .\nlower\nupper\npeer1 peer2\n")
  file(WRITE "${root}/kevr.h" "#include \"upper/up.h\"\n")
  file(WRITE "${root}/base.h" "#pragma once\n")
  file(WRITE "${root}/kernel/k.h" "#pragma once\n")
  file(WRITE "${root}/lower/low.h" "#include \"../base.h\"\n")
  file(WRITE "${root}/upper/up.h" "#include \"../lower/low.h\"\n")
  file(WRITE "${root}/peer1/p.h" "#include \"../upper/up.h\"\n")
  file(WRITE "${root}/peer2/q.h" "#include \"../lower/low.h\"\n")
  # The engine side beside the library: the two top headers, an engine, the
  # frame and the shared engine code.
  file(WRITE "${root}/kevr_engine.h" "#include \"kevr.h\"\n")
  file(WRITE "${root}/../engines/security/s.h" "#include \"kevr.h\"\n")
  file(WRITE "${root}/../engines/frame/f.h" "#pragma once\n")
  file(WRITE "${root}/../engines/shared/eng_s.h" "#include \"kevr_engine.h\"\n")
  file(WRITE "${root}/${planted}" "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIB_DIR=${root} -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  kevr_case_verdict("${what}" "${expect}" "${rc}" "${out}${err}" tree)
endforeach()

kevr_cases_summary(${n} ${failed} "layer check")
