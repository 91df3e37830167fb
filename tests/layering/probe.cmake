# cmake -DBUILD=DIR -DTARGET=NAME -DHEADER=LAYER/FILE.h -DEXPECT=compiles|fails -P probe.cmake
# Builds one layering probe and checks the outcome: a forbidden include must fail because the
# header is not found, not for any other reason.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "([][+.*?()^$])" "\\\\\\1" quoted "${HEADER}")
if(EXPECT STREQUAL "compiles")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: \"${HEADER}\" should compile here but did not:\n${out}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${TARGET}: \"${HEADER}\" compiled, but this layer may not include it")
elseif(NOT out MATCHES "${quoted}: No such file or directory|'${quoted}' file not found")
  message(FATAL_ERROR "${TARGET}: the build failed, but not for want of \"${HEADER}\":\n${out}")
else()
  string(REGEX MATCH "[^\n]*error[^\n]*${quoted}[^\n]*" line "${out}")
  message(STATUS "${TARGET}: refused as it should be: ${line}")
endif()
