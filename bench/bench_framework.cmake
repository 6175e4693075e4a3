zrk_add_bench(framework SOURCES ${CMAKE_CURRENT_LIST_DIR}/framework/bench_connect.cpp LIBS zrk_framework)
