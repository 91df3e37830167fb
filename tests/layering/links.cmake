# cmake -DLINKED="..." -DWRONG="..." -P links.cmake
# The outcome of a layer's link check made at configure time: fails naming what the layer links
# but may not.
if(NOT WRONG STREQUAL "")
  message(FATAL_ERROR "links what it may not use: ${WRONG}\n(all it links: ${LINKED})")
endif()
message(STATUS "links: ${LINKED}")
