#include "support/XServerSetup.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
    // The window-manager atoms JUCE's X11 code looks up without creating them when
    // it makes and decorates a top-level window or reads the desktop's work area.
    constexpr const char* windowManagerAtoms[] = {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA",
        "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE",
    };

    // Protocol errors are answers to requests, not faults of the test: ignore them
    // as JUCE's own error handler does in an application.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    bool reachable = false;
} // namespace

namespace XServerSetup
{
    bool prepareForJuce()
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return false;

        XInitThreads();
        XSetErrorHandler (ignoreXError);

        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        for (const char* atom : windowManagerAtoms)
            XInternAtom (display, atom, False);

        XSync (display, False);
        XCloseDisplay (display);
        reachable = true;
        return true;
    }

    bool hasDisplay() { return reachable; }
} // namespace XServerSetup
