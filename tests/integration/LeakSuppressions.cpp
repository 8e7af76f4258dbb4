// The PostgreSQL ODBC driver leaves a few small allocations behind when a
// call fails (for instance a procedure that does not exist). They are the
// driver's own, and LeakSanitizer would fail the test that provokes them.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:psqlodbcw.so\nleak:psqlodbca.so\nleak:libodbc.so\n";
}
