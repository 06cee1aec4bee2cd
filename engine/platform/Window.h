#pragma once
// The SDL2 window with its OpenGL ES 3.0 context. Portrait by default, resizable, high-DPI aware
// (sizes handed to the engine are drawable pixels). With SDL_VIDEODRIVER=offscreen it renders
// through EGL without any display, which is how pictures and render tests are made here.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace Engine {

class Input;
class World;

struct WindowOptions {
    std::string title = "Print Shop";
    glm::ivec2 size{540, 960};  // window size, screen points
    bool hidden = false;        // tests and benchmarks
    bool vsync = true;
};

class Window {
public:
    enum class Failure { None, NoDisplay, NoContext };

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A window with a current GLES 3.0 context, or null with the reason (and what to do) in
    // `error`.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error,
                                          Failure* failure = nullptr);
    // For tests and benchmarks: a hidden window, offscreen unless a video driver was chosen.
    static std::unique_ptr<Window> CreateOffscreen(glm::ivec2 size, std::string& error);

    glm::ivec2 DrawableSize() const;  // pixels
    // On a page: sizes the canvas's pixels to its place in the page times the device's pixel
    // ratio, at most `maxPixelRatio` (a 3x phone need not shade 9 pixels for each point); true
    // when the size changed. Measuring the page is costly (it may lay the page out), so it is
    // measured only after a resize event (PumpEvents), and now and then for a change of the
    // pixel ratio alone, which sends none. A desktop window's size is the window manager's:
    // nothing to do.
    bool FitToPage(float maxPixelRatio);
    glm::ivec2 WindowSize() const;  // screen points
    const char* VideoDriver() const;
    bool IsOffscreen() const;
    void SwapBuffers();
    // Shows a window created hidden (nothing when it is shown already).
    void Show();

    // Reads every pending window event: pointer, touch and keys go to the input (pointer in
    // drawable pixels), focus changes to the world. Returns false once the window was closed.
    //
    // Going to the background, minimising or hiding the window makes it Hidden(); focus loss,
    // the pointer leaving the window and a release outside it let go of every held input. The
    // world hears of focus changes once each way: a loss before the game is hidden or quits,
    // a gain when it is back. A window lost to another client (destroyed under us) is a quit.
    bool PumpEvents(Input& input, World& world);
    // Hands queued pointer changes to the input, at most one press or release per frame so a
    // quick tap between two frames is still seen as a press.
    void FeedPointer(Input& input);
    // Lets go of every held input and tells the world of a focus loss (once): for a page that is
    // being closed, which sends no window event first.
    void LoseFocus(Input& input, World& world) {
        ReleaseHeld(input);
        SetFocus(false, world);
    }
    bool QuitRequested() const { return m_quit; }
    // Minimised, hidden or in the background: nothing is drawn and the loop waits for events.
    bool Hidden() const { return m_minimised || m_unmapped || m_background; }
    // The window went away under the program (destroyed by another client).
    bool Lost() const { return m_lost; }
    // Blocks until an event is queued or the timeout passes, without taking the event; true
    // when one is there.
    bool WaitForEvents(int timeoutMs);
    // Posts the event that tells the window it was lost (the X error handler does, tests too).
    static void PostWindowLost();
    // Minimises the window: a phone's way of going to the background at the player's wish.
    void SendToBackground();

private:
    void ReleaseHeld(Input& input);
    void SetFocus(bool focused, World& world);
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_quit = false;
    bool m_lost = false;
    bool m_minimised = false;
    bool m_unmapped = false;
    bool m_background = false;
    bool m_focused = true;  // as last told to the world
    bool m_ownsSdl = false;
    bool m_cursorVisible = true;
    struct PointerEvent {
        bool down;
        glm::vec2 position;
    };
    std::vector<PointerEvent> m_pointer;
    long long m_finger = -1;  // the touch that drives the primary pointer
    bool m_down = false;
    // The page's canvas: whether FitToPage must measure the page, frames since it last did, and
    // the canvas's pixels as it left them.
    bool m_fitDue = true;
    int m_framesSinceFit = 0;
    glm::ivec2 m_canvasSize{0, 0};
};

}  // namespace Engine
