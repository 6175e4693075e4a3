# The bus library's costs, each against its baseline.
file(GLOB bus_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/bus/*.cpp)
if(TARGET zrk_bus AND bus_bench_sources)
  zrk_add_bench(bus SOURCES ${bus_bench_sources} LIBS zrk_bus zrk_runtime zrk_bench_support)
endif()
