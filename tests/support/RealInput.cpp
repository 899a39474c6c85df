/*
 * Fakes pointer motion, button and key events through the X server's XTest extension over one
 * lazily opened connection. After each event it waits with XSync and then runs JUCE's message
 * loop, so the event is handled before the call returns. When no display is available, or a keysym
 * name has no keycode, the event is skipped but the message loop still runs. settleUntil polls a
 * condition between short runs of the loop, and both the focus request and the wait for a mapped
 * window are built on it.
 */
#include "support/RealInput.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

namespace
{
    // One connection of our own: XTest events go through the server to every client.
    Display* connection()
    {
        // Opened on first use from the DISPLAY environment; with no server it stays null and every
        // sender skips its event.
        static Display* display = XOpenDisplay (nullptr);
        return display;
    }

    void flush()
    {
        // XSync returns only after the server has processed every request sent so far, so the
        // faked event exists before the message loop runs.
        if (auto* display = connection())
            XSync (display, False);
        RealInput::settle();
    }

    ::Window xWindowOf (const juce::ComponentPeer& peer)
    {
        return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    }

    KeyCode keyCodeFor (const char* keysymName)
    {
        auto* display = connection();
        const KeySym keysym = XStringToKeysym (keysymName);
        // Zero, which is no valid keycode, covers an unknown name, an unmapped keysym and a
        // missing display; sendKey then sends nothing.
        return (display != nullptr && keysym != NoSymbol) ? XKeysymToKeycode (display, keysym) : 0;
    }

    void sendKey (const char* keysymName, bool down)
    {
        if (auto* display = connection(); display != nullptr)
            if (const auto code = keyCodeFor (keysymName); code != 0)
                XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
        flush();
    }

    void sendButton (int button, bool down)
    {
        if (auto* display = connection())
            XTestFakeButtonEvent (display, (unsigned int) button, down ? True : False, CurrentTime);
        flush();
    }
} // namespace

namespace RealInput
{
    void moveTo (juce::Point<int> screenPosition)
    {
        // XTest works in physical pixels of screen 0.
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        // Example: at a global scale of 1.5, logical point (100, 50) becomes physical (150, 75).
        const auto physical = (screenPosition.toFloat() * scale).roundToInt();
        if (auto* display = connection())
            XTestFakeMotionEvent (display, 0, physical.x, physical.y, CurrentTime);
        flush();
    }

    void moveTo (const juce::Component& component, juce::Point<int> localPosition)
    {
        moveTo (component.localPointToGlobal (localPosition));
    }

    void pressButton (int button) { sendButton (button, true); }
    void releaseButton (int button) { sendButton (button, false); }

    void click (int button)
    {
        // Press and release each flush and settle on their own, so the button stays down through
        // one run of the message loop.
        pressButton (button);
        releaseButton (button);
    }

    void pressKey (const char* keysymName) { sendKey (keysymName, true); }
    void releaseKey (const char* keysymName) { sendKey (keysymName, false); }

    void type (const juce::String& text)
    {
        // Keysym names of the characters that are not their own names.
        static const std::pair<juce::juce_wchar, const char*> named[] = {
            { '.', "period" },
            { '/', "slash" },
            { '*', "asterisk" },
            { '-', "minus" },
            { '+', "plus" },
            { ' ', "space" },
            { '=', "equal" },
        };

        for (const auto c : text)
        {
            // A character without an entry in the table is looked up under its own text, which is
            // the keysym name for letters and digits.
            juce::String name = juce::String::charToString (c);
            for (const auto& [character, keysym] : named)
                if (c == character)
                    name = keysym;

            // Characters on a shifted key need Shift held.
            auto* display = connection();
            const KeySym keysym = XStringToKeysym (name.toRawUTF8());
            const KeyCode code = display != nullptr ? XKeysymToKeycode (display, keysym) : 0;
            // Shift is held when the keysym is not the unshifted symbol (group 0, level 0) of its
            // keycode; an unknown character gives code 0 and is sent unshifted.
            const bool shifted = code != 0 && XkbKeycodeToKeysym (display, code, 0, 0) != keysym;

            if (shifted)
                pressKey ("Shift_L");
            pressKey (name.toRawUTF8());
            releaseKey (name.toRawUTF8());
            if (shifted)
                releaseKey ("Shift_L");
        }
    }

    void settle (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool settleUntil (const std::function<bool()>& done, int timeoutMs)
    {
        constexpr int stepMs = 1;
        const auto start = juce::Time::getMillisecondCounter();
        while (! done())
        {
            // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
            // counter. Because done() is tested first, a condition that already holds returns true
            // even with a zero timeout.
            if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
                return false;
            // One-millisecond steps return soon after the condition first holds.
            settle (stepMs);
        }
        return true;
    }

    bool focusWindowOf (const juce::Component& component, int timeoutMs)
    {
        auto* peer = component.getPeer();
        auto* display = connection();
        if (peer == nullptr || display == nullptr)
            return false;
        // Asked again until it holds: the server refuses the focus for a window
        // it has not mapped yet, and on a loaded machine the map may come late.
        return settleUntil (
            [peer, display]
            {
                if (peer->isFocused())
                    return true;
                // CurrentTime makes the server stamp the request with its own time, so it is never
                // older than the last focus change.
                XSetInputFocus (display, xWindowOf (*peer), RevertToParent, CurrentTime);
                XSync (display, False);
                // JUCE learns of the change only through its message loop, so the focus may first
                // show on a later poll, after settleUntil's settle step.
                return peer->isFocused();
            },
            timeoutMs);
    }

    bool waitUntilShown (const juce::Component& component, int timeoutMs)
    {
        return settleUntil (
            [&]
            {
                auto* peer = component.getPeer();
                auto* display = connection();
                if (peer == nullptr || display == nullptr)
                    return false;
                XWindowAttributes attributes {};
                // A zero return means the query failed; IsViewable requires the window and all its
                // ancestors to be mapped.
                return XGetWindowAttributes (display, xWindowOf (*peer), &attributes) != 0 && attributes.map_state == IsViewable;
            },
            timeoutMs);
    }
} // namespace RealInput
