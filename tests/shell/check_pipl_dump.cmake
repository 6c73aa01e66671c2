# The bytes written for the Windows resource equal the library's "pipl" section.
execute_process(COMMAND ${DUMP} ${WORK}/pipl.bin RESULT_VARIABLE dumped)
execute_process(COMMAND ${OBJCOPY} -O binary --only-section=pipl ${LIBRARY} ${WORK}/section.bin
  RESULT_VARIABLE copied)
if(NOT dumped EQUAL 0 OR NOT copied EQUAL 0)
  message(FATAL_ERROR "could not write or extract the property list")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/pipl.bin ${WORK}/section.bin
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "pipl.bin differs from the library's pipl section")
endif()
