#include "engine/platform/LostWindowGuard.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace Engine {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

constexpr unsigned char BAD_WINDOW = 3;    // X protocol error codes
constexpr unsigned char BAD_DRAWABLE = 9;  // drawing into a window that is gone

std::atomic<unsigned long> s_guarded{0};  // the XID of our window
ErrorHandler s_previous = nullptr;
void (*s_onLost)() = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BAD_WINDOW || error->error_code == BAD_DRAWABLE) {
        // Our window is gone: a quit, not a crash. The same error about any other window (one
        // that vanished while we asked about it) is nothing to stop the game for either.
        if (error->resourceid == s_guarded.load() && s_onLost) s_onLost();
        return 0;
    }
    return s_previous ? s_previous(display, error) : 0;
}

}  // namespace

void GuardAgainstLostWindow(SDL_Window* window, void (*onLost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    s_guarded = static_cast<unsigned long>(info.info.x11.window);
    s_onLost = onLost;
    static bool s_installed = false;
    if (s_installed) return;
    // SDL loads Xlib itself; the handler is set through the library it already loaded.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (set) {
        s_previous = set(&OnXError);
        s_installed = true;
    }
    dlclose(xlib);  // still loaded by SDL: the handler stays valid
}

#else

void GuardAgainstLostWindow(SDL_Window*, void (*)()) {}

#endif

}  // namespace Engine
