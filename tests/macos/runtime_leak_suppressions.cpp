// The GNU Objective-C runtime allocates its class and method tables once and never frees
// them. The leak checker would report those in every adapter test; objects the adapters or
// Foundation allocate are still checked.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:objc_malloc\n"
         "leak:class_copyMethodList\n";
}
