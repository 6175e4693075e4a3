zrk_add_bench(trace SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace/bench_trace.cpp
              LIBS zrk_framework zrk_debug_core zrk_runtime zrk_bench_support)
