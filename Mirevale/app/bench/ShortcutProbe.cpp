// Plays the global shortcut Ctrl+Shift+Space on the X server with XTest and
// measures, on the server's side, how long after the key's release the window
// named "Search" is mapped, and how long until it shows its content: the
// window's pixels are read from the server until they hold more than 50
// colours (a window that has not drawn, or whose first frame is still black,
// shows one or two), as a user would see them. A second press hides it again.
// Prints one line per showing and the medians. Run it against an application
// that is up and idle (scripts/bench-app.sh and scripts/bench-peers.sh do).
// Usage: mirevale_shortcut_probe ROUNDS [KEYSYM]
// KEYSYM (hexadecimal, Space's 0x20 unless given) is the shortcut's key with
// Ctrl+Shift, so that programs with different shortcuts can run side by side.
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
// More colours than a window without its views shows; text alone has dozens.
constexpr size_t contentColours = 50;

struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

class Probe {
public:
    explicit Probe(unsigned keysym) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        symbols_ = xcb_key_symbols_alloc(connection_);
        control_ = keycode(keysymControl);
        shift_ = keycode(keysymShift);
        space_ = keycode(keysym);
        netWmName_ = atom("_NET_WM_NAME");
        xcb_flush(connection_);
    }
    ~Probe() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    struct Showing {
        double mapped;
        double content;
    };

    // One showing: press the shortcut, time from the release of Space to the
    // panel's MapNotify and to its first frame with content.
    Showing show() {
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
        waitForContent();
        const auto content = Clock::now();
        return {std::chrono::duration<double, std::milli>(mapped - released).count(),
                std::chrono::duration<double, std::milli>(content - released).count()};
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

    // Reads the panel's pixels until they show its views.
    void waitForContent() {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            if (colours() > contentColours)
                return;
        }
        fail("the panel showed no content");
    }

    // How many colours the panel shows, counted up to one more than a view needs.
    size_t colours() {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, panel_), nullptr));
        if (!geometry)
            return 0;
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, panel_, 0, 0,
                                              geometry->width, geometry->height, ~0u),
                                nullptr));
        if (!image)
            return 0;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
        const size_t count = size_t(xcb_get_image_data_length(image.get())) / 4;
        std::vector<uint32_t> seen;
        uint32_t last = count ? ~pixels[0] : 0;
        for (size_t i = 0; i < count && seen.size() <= contentColours; ++i) {
            const uint32_t pixel = pixels[i] & 0xffffff;
            if (pixel == last)
                continue;
            last = pixel;
            if (std::find(seen.begin(), seen.end(), pixel) == seen.end())
                seen.push_back(pixel);
        }
        return seen.size();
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
    const unsigned keysym = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 16)) : keysymSpace;
    if (rounds < 1 || keysym == 0) {
        std::fprintf(stderr, "usage: %s ROUNDS [KEYSYM]\n", argv[0]);
        return 2;
    }
    Probe probe(keysym);
    std::vector<double> mapped;
    std::vector<double> content;
    for (int round = 0; round < rounds; ++round) {
        const auto showing = probe.show();
        std::printf("showing %d: %.2f ms mapped, %.2f ms content\n", round + 1, showing.mapped,
                    showing.content);
        std::fflush(stdout);
        mapped.push_back(showing.mapped);
        content.push_back(showing.content);
        std::this_thread::sleep_for(300ms);
        probe.hide();
        std::this_thread::sleep_for(300ms);
    }
    std::printf("first: %.2f ms mapped, %.2f ms content\n", mapped.front(), content.front());
    if (mapped.size() > 1)
        std::printf("median of the later ones: %.2f ms mapped, %.2f ms content\n",
                    median(std::vector<double>(mapped.begin() + 1, mapped.end())),
                    median(std::vector<double>(content.begin() + 1, content.end())));
    return 0;
}
