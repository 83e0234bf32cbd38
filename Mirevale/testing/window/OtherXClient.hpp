#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace mirevale::testing {

// A second client of the X server, as another program that holds a key
// combination. Header only: the tests that use it link xcb themselves.
class OtherXClient {
public:
    OtherXClient()
        : connection_(xcb_connect(nullptr, nullptr)) {}
    ~OtherXClient() { xcb_disconnect(connection_); }
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(connection_); }

    // False when another client, the program under test say, holds it.
    bool grab(xcb_keycode_t keyCode, uint16_t modifiers) {
        const Error error(xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root(), modifiers, keyCode,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }
    void letGo(xcb_keycode_t keyCode, uint16_t modifiers) {
        const Error error(xcb_request_check(
            connection_, xcb_ungrab_key_checked(connection_, keyCode, root(), modifiers)));
    }

private:
    struct FreeDeleter {
        void operator()(void* pointer) const { std::free(pointer); }
    };
    using Error = std::unique_ptr<xcb_generic_error_t, FreeDeleter>;

    xcb_window_t root() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }

    xcb_connection_t* connection_;
};

} // namespace mirevale::testing
