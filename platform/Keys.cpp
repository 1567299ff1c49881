// Keys and focus: the X event behind each key and button callback, its
// modifiers as the user means them, the buttons held, every physical key
// release, and the loss of the keyboard focus, none of which GLUT reports
// as they are. The events arrive through platform/XlibHooks.cpp.
#include "platform/Toolkit.h"
#include "platform/XConnection.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace {
XKeyEvent currentKey{};  // the last key event the toolkit took from X
bool keyKnown = false;
unsigned inputState = 0;  // the modifier state of the last key, button or motion event
bool inputKnown = false;
void (*focusLost)() = nullptr;
void (*keyReleased)(int keyCode) = nullptr;

// The modifier bits the Shift, Control and Alt keys are on, as the
// server's modifier map has them; read at the first event and again when
// the map changes (xmodmap can put the Alt keys on Mod4).
struct ModifierBits {
    unsigned shift = ShiftMask, ctrl = ControlMask, alt = Mod1Mask;
};
ModifierBits modifierBits;
bool modifierBitsRead = false;

// The buttons held, from the button events themselves: the state a motion
// event carries is as the toolkit filled it in.
unsigned heldButtons = 0;  // Button1Mask ... Button5Mask

unsigned buttonMask(unsigned button) {
    return button >= 1 && button <= 5 ? Button1Mask << (button - 1) : 0;
}

void readModifierBits(Display* display) {
    modifierBitsRead = true;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return;
    unsigned shift = 0, ctrl = 0, alt = 0, meta = 0;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k) {
            KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code == 0)
                continue;
            // A key's first symbol names the key (Alt_L, Super_L).
            int perCode = 0;
            KeySym* syms = XGetKeyboardMapping(display, code, 1, &perCode);
            KeySym sym = syms && perCode > 0 ? syms[0] : NoSymbol;
            if (syms)
                XFree(syms);
            unsigned bit = 1u << modifier;
            if (sym == XK_Shift_L || sym == XK_Shift_R)
                shift |= bit;
            else if (sym == XK_Control_L || sym == XK_Control_R)
                ctrl |= bit;
            else if (sym == XK_Alt_L || sym == XK_Alt_R)
                alt |= bit;
            else if (sym == XK_Meta_L || sym == XK_Meta_R)
                meta |= bit;
        }
    XFreeModifiermap(map);
    // Meta stands in for Alt only on a map with no Alt key on a modifier.
    modifierBits = {shift ? shift : ShiftMask, ctrl ? ctrl : ControlMask,
                    alt ? alt : (meta ? meta : Mod1Mask)};
}

void noteInputState(unsigned state) {
    inputState = state;
    inputKnown = true;
}
}  // namespace

void keysNoteEvent(XEvent& event) {
    if (!modifierBitsRead)
        readModifierBits(event.xany.display);
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        currentKey = event.xkey;
        keyKnown = true;
        noteInputState(event.xkey.state);
        // Before the toolkit sees it: the toolkit drops a release that gives
        // no character it knows, such as `]` let go after a switch to a
        // Cyrillic group, and the key would stay held for good.
        if (event.type == KeyRelease && keyReleased)
            keyReleased(static_cast<int>(event.xkey.keycode));
        break;
    case ButtonPress:
        heldButtons |= buttonMask(event.xbutton.button);
        noteInputState(event.xbutton.state);
        break;
    case ButtonRelease:
        heldButtons &= ~buttonMask(event.xbutton.button);
        noteInputState(event.xbutton.state);
        break;
    case MotionNotify:
        // The toolkit tells a drag from a passive motion by these bits.
        event.xmotion.state |= heldButtons;
        noteInputState(event.xmotion.state);
        break;
    case MappingNotify:
        if (event.xmapping.request == MappingModifier || event.xmapping.request == MappingKeyboard)
            modifierBitsRead = false;
        break;
    case FocusOut:
        // Moving into a window of our own would be NotifyInferior; we have
        // none, so every other report means the keys now go elsewhere,
        // including to a grab by the window manager. A button let go there
        // is never reported to us.
        if (event.xfocus.detail != NotifyInferior) {
            heldButtons = 0;
            if (focusLost)
                focusLost();
        }
        break;
    default: break;
    }
}

// XInput2's button mask is a list of bytes, button n in byte n / 8. The
// toolkit reads its first four bytes as one unsigned int, which holds the
// same bits only on a little-endian processor; on a big-endian one the held
// buttons are written where that reading finds them as well.
void keysNoteEventData(XGenericEventCookie& cookie) {
    if (cookie.type != GenericEvent || !cookie.data)
        return;
    auto* event = static_cast<XIDeviceEvent*>(cookie.data);
    switch (cookie.evtype) {
    case XI_ButtonPress: heldButtons |= buttonMask(static_cast<unsigned>(event->detail)); break;
    case XI_ButtonRelease: heldButtons &= ~buttonMask(static_cast<unsigned>(event->detail)); break;
    case XI_Motion:
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        if (event->buttons.mask_len >= 4)
            for (unsigned button = 1; button <= 5; ++button)
                if (heldButtons & buttonMask(button)) {
                    XISetMask(event->buttons.mask, button);
                    event->buttons.mask[3 - button / 8] |= 1u << (button % 8);
                }
#endif
        break;
    default: break;
    }
}

namespace {
// The character `event` gives with the modifiers in `dropped` left out, -1
// when it gives none.
int characterWithout(XKeyEvent event, unsigned dropped) {
    event.state &= ~dropped;
    char text[8];
    KeySym keysym = NoSymbol;
    int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    return length > 0 ? static_cast<unsigned char>(text[0]) : -1;
}
}  // namespace

// The toolkit counts CapsLock as SHIFT and passes the bits of NumLock, the
// Super keys and AltGr on, so a digit typed with ALT under NumLock or
// CapsLock was never exactly ALT. Only the three keys the user holds count,
// on whichever bits the modifier map puts them; the keyboard group lives in
// bits of its own and never shows here.
int toolkitModifiers() {
    if (!inputKnown)
        return glutGetModifiers();
    int mask = 0;
    if (inputState & modifierBits.shift)
        mask |= GLUT_ACTIVE_SHIFT;
    if (inputState & modifierBits.ctrl)
        mask |= GLUT_ACTIVE_CTRL;
    if (inputState & modifierBits.alt)
        mask |= GLUT_ACTIVE_ALT;
    return mask;
}

int toolkitKeyCode() { return keyKnown ? static_cast<int>(currentKey.keycode) : 0; }

int toolkitKeyWithoutCtrl() {
    return keyKnown ? characterWithout(currentKey, modifierBits.ctrl) : -1;
}

int toolkitKeyWithoutShift() {
    return keyKnown ? characterWithout(currentKey, modifierBits.shift) : -1;
}

void toolkitKeyReleaseFunc(void (*callback)(int keyCode)) { keyReleased = callback; }

// GLUT selects no focus events on its window; the focus events it then
// receives it passes over, after the hook has seen them.
void toolkitFocusLostFunc(void (*callback)()) {
    focusLost = callback;
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    XWindowAttributes attributes;
    if (!display || window == None || !XGetWindowAttributes(display, window, &attributes))
        return;
    XSelectInput(display, window, attributes.your_event_mask | FocusChangeMask);
    XFlush(display);
}
