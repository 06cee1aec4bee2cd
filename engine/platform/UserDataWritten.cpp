// Apart from UserData.cpp: this one needs no SDL, so code that only saves files can link it alone.
#include "engine/platform/UserData.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine {

void UserDataWritten() {
#ifdef __EMSCRIPTEN__
    // The page's write-back to IndexedDB (engine/platform/web/pre.js).
    EM_ASM({
        if (Module['persistUserData']) Module['persistUserData']();
    });
#endif
}

}  // namespace Engine
