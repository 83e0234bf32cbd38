#pragma once

// Small helpers for tests that run against a real X server: X tools' output
// and a window manager's close request.
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>
#include <QtTest>
#include <xcb/xcb.h>

namespace mirevale::testing {

// What an X tool prints; the test fails when the tool does.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30'000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline QString windowId(const QWindow& window) {
    return QString::number(window.winId());
}

// A number from xwininfo's report, as "Width: 680".
inline int windowInfo(const QString& report, const QString& field) {
    const QRegularExpression line(QRegularExpression::escape(field) +
                                  QStringLiteral(":\\s+(-?\\d+)"));
    const auto match = line.match(report);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Asks the window to close as a window manager does, with WM_DELETE_WINDOW.
inline void sendCloseRequest(const QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto atom = [connection](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

} // namespace mirevale::testing
