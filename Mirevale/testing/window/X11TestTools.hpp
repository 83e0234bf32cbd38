#pragma once

// Small helpers for tests that run against a real X server: X tools' output,
// a window manager's close request, the events another client sees, the
// focus notices the application reads, and a server that answers late.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>
#include <QtTest>
#include <chrono>
#include <future>
#include <thread>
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

// A round trip: every event the server caused before it has arrived after it,
// and every request before it has been carried out.
inline void roundTrip(xcb_connection_t* connection) {
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// What a second client of the X server sees of the top-level windows being
// placed and mapped: for one window, its events in order as "create X,Y",
// "configure X,Y", "map" and "unmap", with the place relative to the root.
class TopLevelEvents {
public:
    TopLevelEvents()
        : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        roundTrip(connection_);
    }
    ~TopLevelEvents() { xcb_disconnect(connection_); }
    TopLevelEvents(const TopLevelEvents&) = delete;
    TopLevelEvents& operator=(const TopLevelEvents&) = delete;

    // Everything the server sent so far about the window.
    QStringList of(xcb_window_t window) {
        roundTrip(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            record(event);
            free(event);
        }
        return seen_.value(window);
    }

private:
    void record(const xcb_generic_event_t* event) {
        switch (event->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            seen_[created->window].append(
                QStringLiteral("create %1,%2").arg(created->x).arg(created->y));
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            seen_[configured->window].append(
                QStringLiteral("configure %1,%2").arg(configured->x).arg(configured->y));
            break;
        }
        case XCB_MAP_NOTIFY:
            seen_[reinterpret_cast<const xcb_map_notify_event_t*>(event)->window].append(
                QStringLiteral("map"));
            break;
        case XCB_UNMAP_NOTIFY:
            seen_[reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window].append(
                QStringLiteral("unmap"));
            break;
        default:
            break;
        }
    }

    xcb_connection_t* connection_;
    QHash<xcb_window_t, QStringList> seen_;
};

// Counts the focus-out notices the application's own connection receives for
// one window, as Qt reads them.
class FocusOutsSeen final : public QAbstractNativeEventFilter {
public:
    explicit FocusOutsSeen(const QWindow& window)
        : window_(xcb_window_t(window.winId())) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FocusOutsSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    FocusOutsSeen(const FocusOutsSeen&) = delete;
    FocusOutsSeen& operator=(const FocusOutsSeen&) = delete;

    int count() const { return count_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_FOCUS_OUT &&
            reinterpret_cast<const xcb_focus_out_event_t*>(event)->event == window_)
            ++count_;
        return false;
    }

private:
    xcb_window_t window_;
    int count_ = 0;
};

// Another client holds the X server for a while, from a thread of its own:
// the application's requests wait, and a blocking one blocks it, until the
// hold ends. As a busy machine's server that answers late.
class ServerHold {
public:
    explicit ServerHold(std::chrono::milliseconds length) {
        std::promise<void> held;
        heldFuture_ = held.get_future();
        thread_ = std::thread([length, held = std::move(held)]() mutable {
            xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
            xcb_grab_server(connection);
            roundTrip(connection);
            held.set_value();
            std::this_thread::sleep_for(length);
            xcb_ungrab_server(connection);
            xcb_flush(connection);
            xcb_disconnect(connection);
        });
        heldFuture_.wait();
    }
    ~ServerHold() { thread_.join(); }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

private:
    std::future<void> heldFuture_;
    std::thread thread_;
};

} // namespace mirevale::testing
