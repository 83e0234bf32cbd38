#pragma once

#include <QString>
#include <any>

namespace mirevale {

// One posted notification: its name and an optional object.
struct Notification {
    QString name;
    std::any object;

    // The object when it is exactly of type T, else null: an int is never taken
    // for an enumeration, nor a text for a command.
    template <class T> const T* objectAs() const { return std::any_cast<T>(&object); }
};

} // namespace mirevale
