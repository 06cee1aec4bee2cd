// Data asset files, read on their own through the asset database.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::FuzzWorld w;
    Fuzz::WriteScratch("data/fuzz.json", data, size);
    std::vector<Engine::LoadError> errors;
    auto asset = w.assets.LoadAsset("data/fuzz.json", errors);
    Fuzz::CheckOutcome(asset != nullptr, errors, "the asset loader");
    return 0;
}
