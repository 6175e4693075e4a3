# The networking library's costs, each against its baseline.
file(GLOB net_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/net/*.cpp)
if(TARGET zrk_net AND net_bench_sources)
  zrk_add_bench(net SOURCES ${net_bench_sources} LIBS zrk_net zrk_bus zrk_framework zrk_rvx zrk_gen zrk_bench_engine zrk_bench_support)
endif()
