# cmake -DCOMPILER=C -DHEADER=H -DOUT=F -P pch_checksum.cmake -- FLAGS...
# Writes to F a checksum of what H's precompiled form is made from: H and every
# header it reads, preprocessed with the FLAGS it was precompiled with, macro
# definitions kept and line markers left out, so that the sum is the same in
# every build folder and changes with any header's text.
set(flags)
set(after_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND flags "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()
execute_process(COMMAND ${COMPILER} ${flags} -x c++-header -E -P -dD ${HEADER}
  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Preprocessing ${HEADER} failed")
endif()
string(SHA256 sum "${text}")
file(WRITE ${OUT} "${sum}\n")
