# The whole program started, to its first step and to rest, against a process
# that maps and touches as much memory.
zrk_add_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup/bench_program_start.cpp)
target_compile_definitions(bench_startup PRIVATE ZRK_PROGRAM_PATH="$<TARGET_FILE:ZRK_TQB2_Tessel_Z44_UVO>")
add_dependencies(bench_startup ZRK_TQB2_Tessel_Z44_UVO)
