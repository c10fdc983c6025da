/* The sanitizer flavour's settings, built into every executable of it.
   The sanitizers read their environment through /proc/self/environ, which a
   test that hides /proc takes away; settings given here hold there too, and
   an ASAN_OPTIONS in the environment still adds to them. */

/* Tests ask for impossible amounts of memory on purpose and expect a refusal,
   not a report. Leak checking is off: it needs /proc and ptrace, and a run
   that ends by a trap leaves its blocks to the process's exit by design. */
const char *__asan_default_options(void) { return "allocator_may_return_null=1:detect_leaks=0"; }

const char *__ubsan_default_options(void) { return "print_stacktrace=1:halt_on_error=1"; }
