# cmake -DROOT=SOURCE_DIR [-DSTAMP=FILE] -P check_includes.cmake
# Fails on any #include that climbs out of its folder ("../") or names an absolute path: such an
# include would reach a layer through the real source tree instead of the layer's include root.
set(bad "")
file(GLOB_RECURSE files ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "include[ \t]*[\"<](/|[^\">]*\\.\\./|\\.\\.[\">])")
      file(RELATIVE_PATH name ${ROOT} ${file})
      string(STRIP "${line}" line)
      string(APPEND bad "  ${name}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes that leave their folder (name the header from its layer, "
                      "e.g. \"core/star_list.h\"):\n${bad}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
