// Leak checking for every test program of the sanitizer build.
//
// Test programs load modules, each with its own kxaux32 copy, and unload them
// again, many times over. Past some number of such loads LeakSanitizer's
// tracer faults at exit reading the thread-local blocks of libraries already
// unloaded, after every test has passed. So thread-local storage is not
// scanned for roots. The dynamic loader keeps its own allocations (module
// lists, search scopes, thread vectors) reachable only through it, so those
// are not ours to report; everything else is still checked. LSAN_OPTIONS
// still overrides.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:add_to_global_resize\n"
         "leak:add_to_global_update\n"
         "leak:_dl_map_object_deps\n"
         "leak:_dl_map_object_from_fd\n"
         "leak:_dl_new_object\n"
         "leak:_dl_check_map_versions\n"
         "leak:_dl_allocate_tls\n"
         "leak:_dl_resize_dtv\n"
         "leak:_dl_update_slotinfo\n"
         "leak:_dl_add_to_slotinfo\n"
         "leak:_dl_important_hwcaps\n"
         "leak:_dl_init_paths\n"
         "leak:dl_open_worker_begin\n";
}
#endif
