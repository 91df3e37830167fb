# cmake -DPROGRAM=FILE -DREADELF=TOOL -P check_needed.cmake
# The libraries the program records as needed are mapped and relocated at every start. The
# libraries of the tools' FITS files (cfitsio, and curl and TLS under it) and of the window view
# (SDL2) are opened when first used, so none of them may be among those.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READELF} -d ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE dynamic
                ERROR_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed:\n${dynamic}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${entry}")
  list(APPEND needed ${name})
endforeach()
if(NOT "libc.so.6" IN_LIST needed)
  message(FATAL_ERROR "no libc among the needed libraries; read wrongly? ${needed}")
endif()
foreach(name IN LISTS needed)
  if(name MATCHES "cfitsio|curl|gnutls|SDL2")
    message(FATAL_ERROR "${PROGRAM} needs ${name} at every start: ${needed}")
  endif()
endforeach()
message(STATUS "needed at start: ${needed}")
