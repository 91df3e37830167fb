# cmake -DWORK=DIR -DCHECK=check_includes.cmake -P check_includes_test.cmake
# The include check passes a clean tree and names each include that climbs out or is absolute.
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/src/core/clean.h "#include \"core/star_list.h\"\n#include <vector>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a clean tree was refused:\n${out}")
endif()

file(WRITE ${WORK}/src/core/climbs.h "#include \"../tui/event.h\"\n")
file(WRITE ${WORK}/src/core/deeper.cpp "  #  include \"core/../tui/view.h\"\n")
file(WRITE ${WORK}/src/core/absolute.cpp "#include </usr/include/stdio.h>\n")
file(WRITE ${WORK}/tests/core/angle.cpp "#include <../src/tui/event.h>\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "includes that leave their folder were let through")
endif()
foreach(name src/core/climbs.h src/core/deeper.cpp src/core/absolute.cpp tests/core/angle.cpp)
  if(NOT out MATCHES "${name}:")
    message(FATAL_ERROR "${name} was not named:\n${out}")
  endif()
endforeach()
if(out MATCHES "clean.h")
  message(FATAL_ERROR "the clean header was named:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
