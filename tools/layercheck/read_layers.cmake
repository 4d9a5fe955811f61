# Reads layers.txt: kevr_read_layers(<file>) sets KEVR_LAYER_COUNT and, for
# each layer i from 1 (the lowest), KEVR_LAYER_<i> to the list of its folders.
# The library's targets and the include check both take the order from here.
function(kevr_read_layers file)
  file(STRINGS "${file}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "[ \t]+" ";" names "${line}")
    set(KEVR_LAYER_${n} ${names} PARENT_SCOPE)
  endforeach()
  set(KEVR_LAYER_COUNT ${n} PARENT_SCOPE)
endfunction()
