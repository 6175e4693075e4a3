# WordJSON encode and decode of one event-callback message against memcpy.
zrk_add_bench(opal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/opal/bench_wordjson.cpp
  LIBS zrk_opal_core)
