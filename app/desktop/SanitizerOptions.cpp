// Defaults for the sanitizer build of the game (the hooks are only read when it is built with them).
// The GL driver, X and the font libraries keep allocations until exit that the leak checker would
// report; they are not ours, and our own code stays checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libGL.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libasound.so\n"
           "leak:libpulse\n"
           "leak:libSDL2-2.0.so\n";
}

// GCC 12's runtime misreads the dynamic thread-local blocks of the GL driver now and then and its leak
// checker crashes at exit; not following __tls_get_addr avoids that (fixed in later runtimes).
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
