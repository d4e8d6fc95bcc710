# Writes a file the package ships compressed, as Debian wants it (gzip -9n: no name, no time, so
# the same input gives the same bytes):
#   cmake -DPROGRAM=prog -DARGS=--manpage -DOUT=file.1 -P compressed_output.cmake
#       runs "prog --manpage" and keeps its output as file.1 and file.1.gz;
#   cmake -DIN=file -DOUT=file -P compressed_output.cmake
#       compresses file into file.gz.
if(DEFINED PROGRAM)
    execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_FILE ${OUT}.new RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE ${OUT}.new)
        message(FATAL_ERROR "${PROGRAM} ${ARGS} failed: ${result}")
    endif()
    file(RENAME ${OUT}.new ${OUT})
elseif(NOT IN STREQUAL OUT)
    configure_file(${IN} ${OUT} COPYONLY)
endif()
execute_process(COMMAND gzip -9nc ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${OUT} failed: ${result}")
endif()
