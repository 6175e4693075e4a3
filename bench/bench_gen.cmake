zrk_add_bench(gen SOURCES ${CMAKE_CURRENT_LIST_DIR}/gen/bench_scheduler.cpp LIBS zrk_gen)
