# Run by CTest for a suite split into functions: fails unless the suite's test functions
# (PROGRAM -functions) are exactly those its FUNCTIONS list names (comma-separated), since
# only the listed ones run.
execute_process(COMMAND "${PROGRAM}" -functions OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status})")
endif()
string(REGEX MATCHALL "[A-Za-z_0-9]+\\(\\)" found "${out}")
list(TRANSFORM found REPLACE "\\(\\)$" "")
string(REPLACE "," ";" listed "${FUNCTIONS}")
set(unlisted ${found})
list(REMOVE_ITEM unlisted ${listed})
set(missing ${listed})
list(REMOVE_ITEM missing ${found})
if(unlisted OR missing)
  message(FATAL_ERROR "FUNCTIONS of ${PROGRAM} do not match its test functions: "
                      "not listed: ${unlisted}; listed but not there: ${missing}")
endif()
