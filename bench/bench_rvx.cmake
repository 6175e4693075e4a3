# A call through the in-process Opal router against encoding and decoding the
# same request and response without routing; a call over the debug server's
# socket against a loopback echo; debug memory reads and writes over the
# socket against memcpy of as many bytes.
file(GLOB rvx_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rvx/*.cpp)
if(rvx_bench_sources)
  zrk_add_bench(rvx SOURCES ${rvx_bench_sources} LIBS zrk_rvx zrk_opal_instance zrk_opal_msg zrk_opal_core zrk_bench_opal_router)
  # The socket benchmarks start the program (ZRK_PROGRAM overrides the path).
  target_compile_definitions(bench_rvx PRIVATE ZRK_PROGRAM_PATH="$<TARGET_FILE:ZRK_TQB2_Tessel_Z44_UVO>")
  add_dependencies(bench_rvx ZRK_TQB2_Tessel_Z44_UVO)
endif()
