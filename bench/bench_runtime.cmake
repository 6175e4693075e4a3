zrk_add_bench(runtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime/bench_held_output.cpp LIBS zrk_runtime)
