// A library named like the manager but without its entry point.
extern "C" int NotTheEntry() {
    return 0;
}
