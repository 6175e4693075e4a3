# A call through the in-process Opal router against encoding and decoding the
# same request and response without routing.
file(GLOB rvx_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rvx/*.cpp)
if(rvx_bench_sources)
  zrk_add_bench(rvx SOURCES ${rvx_bench_sources} LIBS zrk_rvx zrk_opal_instance zrk_opal_msg zrk_opal_core)
endif()
