# The peripherals' costs, each against its baseline.
file(GLOB peripherals_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/peripherals/*.cpp)
if(TARGET zrk_peripherals AND peripherals_bench_sources)
  zrk_add_bench(peripherals SOURCES ${peripherals_bench_sources} LIBS zrk_peripherals zrk_bus zrk_framework zrk_rvx zrk_gen zrk_bench_engine zrk_bench_support)
endif()
