#include "engine/platform/Window.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/LostWindowGuard.h"

namespace Engine {

namespace {

#ifdef __EMSCRIPTEN__
// Frames between two measurements of the page without a resize event: a change of the pixel
// ratio alone (the page zoomed, the window moved to another screen) is followed within half a
// second.
constexpr int REFIT_FRAMES = 30;
#endif

int s_sdlUsers = 0;
Uint32 s_lostEvent = 0;  // SDL user event type of a lost window, registered on first use

Uint32 LostEventType() {
    static const Uint32 s_type = SDL_RegisterEvents(1);
    return s_type;
}

Key KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    switch (k) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Enter;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_F1:
            return Key::F1;
        case SDLK_F2:
            return Key::F2;
        case SDLK_F3:
            return Key::F3;
        case SDLK_F4:
            return Key::F4;
        case SDLK_AC_BACK:
            return Key::Back;
        default:
            return Key::Unknown;
    }
}

bool DriverChosen() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return d && *d;
}

const char* RUN_WITHOUT_DISPLAY =
    "run with SDL_VIDEODRIVER=offscreen to draw without a screen (for example with --frames N "
    "--screenshot out.png), or with --headless for no graphics at all";

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string& error,
                                       Failure* failure) {
    auto fail = [&](Failure f, std::string why) {
        if (failure) *failure = f;
        error = std::move(why);
        return nullptr;
    };
    if (failure) *failure = Failure::None;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches are read as touches
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // The phone's back button arrives as a key for the game to answer, not as the system's.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // The game is portrait; a phone keeps it so when turned.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(Failure::NoDisplay, std::string("no display could be opened (") +
                                            SDL_GetError() + "); " + RUN_WITHOUT_DISPLAY);
    ++s_sdlUsers;
    // Held for the process, for the same reason: the driver stays loaded between windows.
    static const bool s_glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)s_glLoaded;
    std::unique_ptr<Window> w(new Window());
    w->m_ownsSdl = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!o.hidden && !DriverChosen() && driver && std::strcmp(driver, "offscreen") == 0)
        return fail(Failure::NoDisplay,
                    std::string("there is no display to open a window on; ") + RUN_WITHOUT_DISPLAY);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
#ifdef __EMSCRIPTEN__
    // An opaque canvas: the page composites the game's picture without blending it over the
    // page (and translucent UI never lets the page's colour show through).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#endif
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifdef __EMSCRIPTEN__
    // On a page the canvas's pixels are chosen by FitToPage (with the pixel ratio capped).
    const Uint32 highDpi = 0;
#else
    const Uint32 highDpi = SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | highDpi |
                   (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    w->m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   o.size.x, o.size.y, flags);
    if (!w->m_window)
        return fail(Failure::NoDisplay, std::string("cannot open a window (") + SDL_GetError() +
                                            "); " + RUN_WITHOUT_DISPLAY);
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context)
        return fail(Failure::NoContext,
                    std::string("no OpenGL ES 3.0 context could be made (") + SDL_GetError() +
#ifdef __EMSCRIPTEN__
                        "); the game draws with WebGL 2, which this browser does not offer");
#else
                        "); the game draws with GLES 3.0 only: install Mesa's EGL/GLES drivers "
                        "(libegl-mesa0, libgles2) or run with --headless");
#endif
    SDL_GL_MakeCurrent(w->m_window, static_cast<SDL_GLContext>(w->m_context));
#ifdef __EMSCRIPTEN__
    // The page makes the context while the program downloads and hands it over: it must have
    // what was asked for above.
    GLint alpha = -1, depth = -1, stencil = -1, samples = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_SAMPLES, &samples);
    if (alpha != 0 || depth < 24 || stencil != 0 || samples != 0)
        return fail(Failure::NoContext,
                    "the page's WebGL context is not the one the game draws with (an opaque "
                    "canvas, a depth buffer of 24 bits or more, no stencil, no multisampling): "
                    "it has " +
                        std::to_string(alpha) + " alpha bits, " + std::to_string(depth) +
                        " depth bits, " + std::to_string(stencil) + " stencil bits, " +
                        std::to_string(samples) + " samples");
#endif
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    s_lostEvent = LostEventType();
    GuardAgainstLostWindow(w->m_window, &Window::PostWindowLost);
    return w;
}

std::unique_ptr<Window> Window::CreateOffscreen(glm::ivec2 size, std::string& error) {
    if (!DriverChosen()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.size = size;
    o.hidden = true;
    o.vsync = false;
    return Create(o, error);
}

Window::~Window() {
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(m_window);
    // SDL's video stays up for the rest of the process once started: quitting it unloads the
    // GL driver, and programs that open windows again (tests) would load it afresh each time.
    if (m_ownsSdl) --s_sdlUsers;
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
#ifdef __EMSCRIPTEN__
    // The canvas's own pixels, as FitToPage left them (SDL reckons from its window size).
    if (m_canvasSize.x > 0 && m_canvasSize.y > 0) return m_canvasSize;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
#else
    SDL_GL_GetDrawableSize(m_window, &w, &h);
#endif
    return {w, h};
}

bool Window::FitToPage(float maxPixelRatio) {
#ifdef __EMSCRIPTEN__
    if (!m_fitDue && ++m_framesSinceFit < REFIT_FRAMES) return false;
    m_framesSinceFit = 0;
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size("#canvas", &cw, &ch);
    m_canvasSize = {cw, ch};
    double cssW = 0.0, cssH = 0.0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS ||
        cssW < 1.0 || cssH < 1.0)
        return false;  // not laid out yet: measured again next time
    m_fitDue = false;
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0,
                                    static_cast<double>(std::max(1.0f, maxPixelRatio)));
    const int w = static_cast<int>(std::lround(cssW * ratio));
    const int h = static_cast<int>(std::lround(cssH * ratio));
    if (cw == w && ch == h) return false;
    emscripten_set_canvas_element_size("#canvas", w, h);
    m_canvasSize = {w, h};
    return true;
#else
    (void)maxPixelRatio;
    return false;
#endif
}

glm::ivec2 Window::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

const char* Window::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

bool Window::IsOffscreen() const {
    return std::strcmp(VideoDriver(), "offscreen") == 0;
}

void Window::Show() {
    if (m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(m_window);
}

void Window::SwapBuffers() {
    // The offscreen driver draws into a pixel buffer, whose swap presents nothing and so neither
    // submits the frame nor waits for it. A deferred renderer (llvmpipe) then holds on to memory
    // for the work it was never made to finish: a run without a frame cap grew by about a third
    // of a megabyte a frame. Waiting for the frame here keeps at most one frame in the driver,
    // as the swap of a real window does.
    if (IsOffscreen()) glFinish();
    SDL_GL_SwapWindow(m_window);
}

void Window::PostWindowLost() {
    SDL_Event e{};
    e.type = LostEventType();
    SDL_PushEvent(&e);
}

bool Window::WaitForEvents(int timeoutMs) {
#ifdef __EMSCRIPTEN__
    // A page never blocks: the browser calls again when there is something to do.
    (void)timeoutMs;
    return SDL_PollEvent(nullptr) == 1;
#else
    return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
#endif
}

void Window::SendToBackground() {
    SDL_MinimizeWindow(m_window);
}

void Window::ReleaseHeld(Input& input) {
    m_pointer.clear();
    m_down = false;
    m_finger = -1;
    input.ReleaseAll();
}

void Window::SetFocus(bool focused, World& world) {
    if (focused == m_focused) return;
    m_focused = focused;
    world.BroadcastFocus(focused);
}

bool Window::PumpEvents(Input& input, World& world) {
    glm::ivec2 ws = WindowSize(), ds = DrawableSize();
    // Mouse coordinates come in screen points; the engine works in drawable pixels.
    glm::vec2 scale(ws.x > 0 ? static_cast<float>(ds.x) / ws.x : 1.0f,
                    ws.y > 0 ? static_cast<float>(ds.y) / ws.y : 1.0f);
    const bool wasHidden = Hidden();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                m_quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                m_background = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                m_background = false;
                break;
            case SDL_WINDOWEVENT:
                // Events of a window gone before this one (its hiding as it was destroyed) are
                // not this window's.
                if (e.window.windowID != SDL_GetWindowID(m_window)) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (!Hidden()) SetFocus(true, world);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ReleaseHeld(input);
                        SetFocus(false, world);
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        ReleaseHeld(input);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        m_minimised = true;
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        m_unmapped = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        m_minimised = false;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                        m_unmapped = false;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        m_quit = true;
                        break;
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // On a page SDL has sized the canvas by its own rule already: the
                        // page is measured again (FitToPage).
                        m_fitDue = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const bool outside =
                    e.button.x < 0 || e.button.y < 0 || e.button.x >= ws.x || e.button.y >= ws.y;
                // A drag that ends outside the window lets go without a click.
                if (!down && outside) {
                    ReleaseHeld(input);
                    break;
                }
                m_pointer.push_back({down, glm::vec2(e.button.x, e.button.y) * scale});
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (m_pointer.empty())
                    input.FeedPointerPosition(glm::vec2(e.motion.x, e.motion.y) * scale);
                else
                    m_pointer.push_back(
                        {m_pointer.back().down, glm::vec2(e.motion.x, e.motion.y) * scale});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                long long id = static_cast<long long>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN && m_finger < 0) m_finger = id;
                if (id != m_finger) break;
                glm::vec2 p(e.tfinger.x * ds.x, e.tfinger.y * ds.y);
                bool down = e.type != SDL_FINGERUP;
                m_pointer.push_back({down, p});
                if (!down) m_finger = -1;
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) break;
                if (Key k = KeyOf(e.key.keysym.sym); k != Key::Unknown)
                    input.FeedKey(k, e.type == SDL_KEYDOWN);
                break;
            default:
                if (s_lostEvent != 0 && e.type == s_lostEvent) {
                    m_lost = true;
                    m_quit = true;
                }
                break;
        }
    }
    // Going away (hidden, or the window lost) is a focus loss first, so the game can keep what
    // it must; coming back is a gain, and whatever was held before is let go either way.
    if (Hidden() && !wasHidden) ReleaseHeld(input);
    if (Hidden() || m_lost)
        SetFocus(false, world);
    else if (wasHidden) {
        ReleaseHeld(input);
        SetFocus(true, world);
    }
    input.SetScreenSize(ds);
    if (input.CursorVisible() != m_cursorVisible) {
        m_cursorVisible = input.CursorVisible();
        SDL_ShowCursor(m_cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    }
    return !m_quit;
}

void Window::FeedPointer(Input& input) {
    size_t used = 0;
    bool changed = false;
    for (; used < m_pointer.size(); ++used) {
        const PointerEvent& e = m_pointer[used];
        if (e.down != m_down) {
            if (changed) break;  // the second change waits for the next frame
            changed = true;
            m_down = e.down;
        }
        input.FeedPointer(e.down, e.position);
    }
    m_pointer.erase(m_pointer.begin(), m_pointer.begin() + static_cast<long>(used));
}

}  // namespace Engine
