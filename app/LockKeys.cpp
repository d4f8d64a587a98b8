#include "LockKeys.h"

#include <wx/utils.h>

#ifdef __WXGTK__
#include <gdk/gdk.h>
#endif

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

struct LockKeyWatch::Connection {
    std::function<void()> changed;
#ifdef __WXGTK__
    GdkKeymap* keymap = nullptr;
    gulong handler = 0;

    static void onStateChanged(GdkKeymap*, gpointer self) { static_cast<Connection*>(self)->changed(); }
#endif
};

LockKeyWatch::LockKeyWatch(std::function<void()> changed) : connection(std::make_unique<Connection>())
{
    connection->changed = std::move(changed);
#ifdef __WXGTK__
    // GDK hears of every change of the keyboard's state from the X server
    // (or the compositor), whichever window has the focus.
    if (GdkDisplay* display = gdk_display_get_default()) {
        connection->keymap = gdk_keymap_get_for_display(display);
        connection->handler = g_signal_connect(connection->keymap, "state-changed",
                                               G_CALLBACK(&Connection::onStateChanged), connection.get());
    }
#endif
}

LockKeyWatch::~LockKeyWatch()
{
#ifdef __WXGTK__
    if (connection->handler != 0)
        g_signal_handler_disconnect(connection->keymap, connection->handler);
#endif
}

bool LockKeyWatch::watching() const
{
#ifdef __WXGTK__
    return connection->handler != 0;
#else
    return false;
#endif
}
