# The DMA library's costs, each against its baseline.
file(GLOB dma_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dma/*.cpp)
if(TARGET zrk_dma AND dma_bench_sources)
  zrk_add_bench(dma SOURCES ${dma_bench_sources} LIBS zrk_dma zrk_bus zrk_framework zrk_rvx zrk_gen zrk_bench_engine zrk_bench_support)
endif()
