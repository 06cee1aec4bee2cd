#pragma once
// Under X11 the window can be destroyed by another client. Xlib's default reaction to the
// errors that follow (BadWindow, BadDrawable on our own window) is to print them and exit the
// process; the guard turns them into a window-lost event, so the loop quits the way a closed window
// does.

struct SDL_Window;

namespace Engine {

// Installs the guard for this window (once per process; later windows take its place):
// `onLost` runs when the window turns out to be gone. Does nothing on other video drivers.
void GuardAgainstLostWindow(SDL_Window* window, void (*onLost)());

}  // namespace Engine
