// The SystemC library asks for sc_main; GoogleTest's main runs these tests.
extern "C" int sc_main(int, char**) { return 0; }
