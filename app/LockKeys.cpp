#include "LockKeys.h"

#include <wx/utils.h>

// wx reports a toggle key's state, not whether it is held down: on GTK through
// the GDK keymap, on Windows through GetKeyState.
bool isLockOn(LockKey key)
{
    switch (key) {
    case LockKey::caps:
        return wxGetKeyState(WXK_CAPITAL);
    case LockKey::num:
        return wxGetKeyState(WXK_NUMLOCK);
    case LockKey::scroll:
        return wxGetKeyState(WXK_SCROLL);
    }
    return false;
}
