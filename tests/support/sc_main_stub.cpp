// The SystemC library asks for sc_main; the tests' own main runs the tests.
extern "C" int sc_main(int, char**) {
    return 0;
}
