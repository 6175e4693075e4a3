# The platform's costs, each against its baseline.
file(GLOB platform_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/platform/*.cpp)
if(TARGET zrk_platform AND platform_bench_sources)
  zrk_add_bench(platform SOURCES ${platform_bench_sources} LIBS zrk_platform zrk_bench_support)
endif()
