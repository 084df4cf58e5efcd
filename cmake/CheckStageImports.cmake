# The import check must catch a table the loader cannot search: copies the
# stage's DLLs and modules into SCRATCH, reverses the name table of DLL there
# and runs the check, which must fail (the test expects its complaints).
#   cmake -DPYTHON=<python3> -DSTAGE=<folder> -DSCRATCH=<folder> -DDLL=<name> -P CheckStageImports.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(GLOB images ${STAGE}/*.dll ${STAGE}/*.d32 ${STAGE}/*.exe)
file(COPY ${images} DESTINATION ${SCRATCH})
set(tool ${CMAKE_CURRENT_LIST_DIR}/pe_exports.py)
execute_process(COMMAND ${PYTHON} ${tool} reverse ${SCRATCH}/${DLL} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not reverse ${DLL}")
endif()
execute_process(COMMAND ${PYTHON} ${tool} check ${SCRATCH} RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${SCRATCH})
message("${out}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a reversed name table")
endif()
