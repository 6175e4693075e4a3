# WordJSON encode and decode of one event-callback message against memcpy;
# an event stream's emission against the same callback written by hand; an
# event appended to an event buffer against a memcpy of its record; a trace
# source's event through a trace-source stream against a hand-written consumer.
zrk_add_bench(opal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/opal/bench_wordjson.cpp ${CMAKE_CURRENT_LIST_DIR}/opal/bench_event_stream.cpp
          ${CMAKE_CURRENT_LIST_DIR}/opal/bench_event_buffer.cpp ${CMAKE_CURRENT_LIST_DIR}/opal/bench_trace_stream.cpp
  LIBS zrk_framework zrk_opal_events zrk_rvx zrk_opal_instance zrk_opal_records zrk_opal_msg zrk_opal_core zrk_bench_opal_router)
