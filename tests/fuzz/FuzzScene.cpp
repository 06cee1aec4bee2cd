// Scene files: any bytes given to the scene builder are either built or rejected with errors.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::FuzzWorld w;
    auto file = Fuzz::WriteScratch("scenes/fuzz.json", data, size);
    std::vector<Engine::GameObject*> roots;
    std::vector<Engine::LoadError> errors;
    bool ok = w.assets.BuildScene(file, "scenes/fuzz.json", roots, errors);
    Fuzz::CheckOutcome(ok, errors, "the scene loader");
    if (ok) w.world.Discard(roots);
    return 0;
}
