// A library with a sqlite3 function of its own: it stands for a SQL plugin built with a SQLite of its own, whose
// connections the program's library must not touch.
extern "C" __attribute__((visibility("default"))) int sqlite3_prepare_v2(void*, const char*, int, void**, const char**) {
    return 1;
}
