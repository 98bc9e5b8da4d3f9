// Makes a variant of the stand-in game import one more stand-in module, so the loader maps it
// (and runs its start-up) before the game starts.
extern "C" __declspec(dllimport) int STANDIN_VARIANT_MARKER();

namespace {
struct Ref {
  Ref() {
    volatile auto p = &STANDIN_VARIANT_MARKER;
    (void)p;
  }
} ref;
}  // namespace
