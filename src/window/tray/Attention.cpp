/*
 * Draws the player's eye to a window, first through Qt's own alert and then, on X11 only, by
 * asking the window manager to mark it as demanding attention.
 */
#include "window/tray/Attention.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kestrin::window {
namespace {

// Waits for the server's answer. The 0 has a name the server does not know yet created, so
// XCB_ATOM_NONE comes back here only when the request fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

}  // namespace

void askForAttention(QWidget& window)
{
    QApplication::alert(&window);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // A window without a handle has no native window yet, and winId() below would create one.
    if (!connection || !window.windowHandle())
        return;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t attention = atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (state == XCB_ATOM_NONE || attention == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = state;
    event.data.data32[0] = 1;  // add
    event.data.data32[1] = attention;
    event.data.data32[3] = 1;  // asked by a normal program
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // Sent to the root window, where the window manager listens with these masks.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers requests, so unflushed the message could wait for later traffic.
    xcb_flush(connection);
}

}  // namespace kestrin::window
