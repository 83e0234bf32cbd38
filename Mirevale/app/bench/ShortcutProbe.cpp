// Plays the global shortcut Ctrl+Shift+Space on the X server with XTest and
// measures, on the server's side, how long after the key's release the window
// named "Search" is mapped; a second press hides it again. Prints one line per
// showing and the median. Run it against an application that is up and idle
// (scripts/bench-app.sh does).
// Usage: mirevale_shortcut_probe ROUNDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned keysymControl = 0xffe3; // Control_L
constexpr unsigned keysymShift = 0xffe1;   // Shift_L
constexpr unsigned keysymSpace = 0x0020;
constexpr auto patience = 10s;

struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

class Probe {
public:
    Probe() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        symbols_ = xcb_key_symbols_alloc(connection_);
        control_ = keycode(keysymControl);
        shift_ = keycode(keysymShift);
        space_ = keycode(keysymSpace);
        netWmName_ = atom("_NET_WM_NAME");
        xcb_flush(connection_);
    }
    ~Probe() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    // One showing: press the shortcut, time from the release of Space to the
    // panel's MapNotify.
    double show() {
        drain();
        key(XCB_KEY_PRESS, control_);
        key(XCB_KEY_PRESS, shift_);
        key(XCB_KEY_PRESS, space_);
        xcb_flush(connection_);
        const auto released = Clock::now();
        key(XCB_KEY_RELEASE, space_);
        xcb_flush(connection_);
        waitFor(XCB_MAP_NOTIFY);
        const auto mapped = Clock::now();
        key(XCB_KEY_RELEASE, shift_);
        key(XCB_KEY_RELEASE, control_);
        xcb_flush(connection_);
        return std::chrono::duration<double, std::milli>(mapped - released).count();
    }

    // The shortcut again hides the panel.
    void hide() {
        drain();
        key(XCB_KEY_PRESS, control_);
        key(XCB_KEY_PRESS, shift_);
        key(XCB_KEY_PRESS, space_);
        key(XCB_KEY_RELEASE, space_);
        key(XCB_KEY_RELEASE, shift_);
        key(XCB_KEY_RELEASE, control_);
        xcb_flush(connection_);
        waitFor(XCB_UNMAP_NOTIFY);
    }

private:
    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "shortcut probe: %s\n", why);
        std::exit(1);
    }

    xcb_keycode_t keycode(unsigned keysym) {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
            fail("a key of the shortcut has no key code");
        return codes.get()[0];
    }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void key(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool isPanel(xcb_window_t window) {
        if (window == panel_)
            return true;
        for (const xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), netWmName_}) {
            Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, window, property,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                       nullptr));
            if (!reply)
                continue;
            const std::string name(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
            if (name == "Search") {
                panel_ = window;
                return true;
            }
        }
        return false;
    }

    void drain() {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        }
    }

    void waitFor(uint8_t type) {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
            if (!event) {
                if (xcb_connection_has_error(connection_))
                    fail("the X connection broke");
                std::this_thread::sleep_for(100us);
                continue;
            }
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_MAP_NOTIFY && type == kind) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (isPanel(map->window))
                    return;
            } else if (kind == XCB_UNMAP_NOTIFY && type == kind) {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event.get());
                if (isPanel(unmap->window))
                    return;
            }
        }
        fail(type == XCB_MAP_NOTIFY ? "the panel did not show" : "the panel did not hide");
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
    xcb_keycode_t control_ = 0, shift_ = 0, space_ = 0;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
    xcb_window_t panel_ = XCB_NONE;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s ROUNDS\n", argv[0]);
        return 2;
    }
    Probe probe;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double ms = probe.show();
        std::printf("showing %d: %.2f ms\n", round + 1, ms);
        std::fflush(stdout);
        times.push_back(ms);
        std::this_thread::sleep_for(300ms);
        probe.hide();
        std::this_thread::sleep_for(300ms);
    }
    std::printf("first: %.2f ms\n", times.front());
    if (times.size() > 1)
        std::printf("median of the later ones: %.2f ms\n",
                    median(std::vector<double>(times.begin() + 1, times.end())));
    return 0;
}
