# cmake -DGROFF=<groff> -DIN=<page.1> -DOUT=<page.txt> -P render_manual.cmake
# The manual page as plain UTF-8 text (no bold or underline by overstriking),
# for a system without man.
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-c -P-b -P-u ${IN} OUTPUT_FILE ${OUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${IN}")
endif()
