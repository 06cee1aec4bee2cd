// Template files: the fuzzed bytes are a template that a small scene instantiates, so both the
// template reader and the instance copy (with an override) run on them.

#include <cstring>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const SCENE =
        R"({"objects": [{"template": "templates/fuzz.json", "name": "A"},
                        {"template": "templates/fuzz.json", "name": "B", "position": [1, 2, 3],
                         "overrides": {"GameObject.active": false}}]})";
    Fuzz::FuzzWorld w;
    Fuzz::WriteScratch("templates/fuzz.json", data, size);
    auto scene = Fuzz::WriteScratch("scenes/uses_template.json",
                                    reinterpret_cast<const uint8_t*>(SCENE), std::strlen(SCENE));
    std::vector<Engine::GameObject*> roots;
    std::vector<Engine::LoadError> errors;
    bool ok = w.assets.BuildScene(scene, "scenes/uses_template.json", roots, errors);
    Fuzz::CheckOutcome(ok, errors, "the template loader");
    if (ok) w.world.Discard(roots);
    return 0;
}
