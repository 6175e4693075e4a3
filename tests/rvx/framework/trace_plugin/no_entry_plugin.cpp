// A shared library without the trace plug-in entry, for the end-to-end tests.
extern "C" int zrk_test_not_a_trace_plugin() {
    return 0;
}
