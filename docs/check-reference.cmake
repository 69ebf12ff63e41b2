# Runs Doxygen on the header, into a directory of its own, and fails when it
# reports any warning (an undocumented export or parameter, a reference that
# does not resolve).
# Usage: cmake -DDOXYGEN=... -DDOXYFILE=... -DOUT=... -P check-reference.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(READ "${DOXYFILE}" config)
string(APPEND config "\nOUTPUT_DIRECTORY = ${OUT}\nWARN_LOGFILE = ${OUT}/warnings.log\n")
file(WRITE "${OUT}/Doxyfile" "${config}")
execute_process(COMMAND "${DOXYGEN}" "${OUT}/Doxyfile" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "doxygen failed (${result})")
endif()
file(READ "${OUT}/warnings.log" warnings)
if(NOT warnings STREQUAL "")
  message(FATAL_ERROR "doxygen reported:\n${warnings}")
endif()
message(STATUS "reference complete: doxygen reported nothing")
