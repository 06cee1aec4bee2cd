// Input scripts: parsed from bytes the way the command line reads them, then fed to an input
// state for the whole span of the script.

#include "FuzzSupport.h"
#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = Fuzz::WriteScratch("input.json", data, size);
    Fuzz::Project();  // silences the log
    App::InputScript script;
    std::vector<Engine::LoadError> errors;
    bool ok = script.Load(file.string(), errors);
    Fuzz::CheckOutcome(ok, errors, "the input script reader");
    if (ok) {
        Engine::World world;
        Engine::Input& input = world.GetService<Engine::Input>();
        double last = script.Events().empty() ? 0.0 : script.Events().back().t;
        // A few feeds across the script's span, not one per frame: times may be huge.
        for (int i = 0; i <= 8; ++i) script.Feed(input, last * i / 8.0);
    }
    return 0;
}
