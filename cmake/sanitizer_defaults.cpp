// Linked into every executable of a sanitizer build: what the sanitizers should ignore and
// how they report, so a test binary or vocarta-cli behaves the same with or without CTest.

// Memory that system libraries keep until the process ends, not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"  // the font cache Qt asks for
           "leak:__argz_add_sep\n";   // glibc's setlocale keeps the composite locale name
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
