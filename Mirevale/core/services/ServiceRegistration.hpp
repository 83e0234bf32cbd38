#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>
#include <utility>

namespace mirevale {

enum class ServiceScope {
    single,      // made at the first resolution and kept to exit
    newEachTime, // made again at every resolution
};

// One named service of a registry: a factory and its scope. Resolved on the
// main thread only, so it needs no lock; resolving elsewhere, or a factory
// that resolves its own registration, is a programming error and stops the
// program with the registration's name. A factory's exception passes to the
// caller and keeps nothing: the next resolution runs the factory again.
template <class Service> class ServiceRegistration {
public:
    using Factory = std::function<Service()>;

    ServiceRegistration(QString name, ServiceScope scope, Factory factory)
        : name_(std::move(name))
        , scope_(scope)
        , factory_(std::move(factory)) {}
    ServiceRegistration(const ServiceRegistration&) = delete;
    ServiceRegistration& operator=(const ServiceRegistration&) = delete;

    Service resolve() {
        requireMainThread();
        if (instance_)
            return *instance_;
        if (resolving_)
            qFatal("service %s depends on itself", qPrintable(name_));
        Service service = [this] {
            const ResolvingMark mark(resolving_);
            return factory_();
        }();
        if (scope_ == ServiceScope::single)
            instance_ = service;
        return service;
    }

private:
    // Marks the registration as resolving while its factory runs, and clears
    // the mark however the factory ends: a factory that throws leaves the
    // registration resolvable again.
    class ResolvingMark {
    public:
        explicit ResolvingMark(bool& resolving)
            : resolving_(resolving) {
            resolving_ = true;
        }
        ResolvingMark(const ResolvingMark&) = delete;
        ResolvingMark& operator=(const ResolvingMark&) = delete;
        ~ResolvingMark() { resolving_ = false; }

    private:
        bool& resolving_;
    };

    void requireMainThread() const {
        const QCoreApplication* application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread())
            qFatal("service %s resolved off the main thread", qPrintable(name_));
    }

    QString name_;
    ServiceScope scope_;
    Factory factory_;
    std::optional<Service> instance_;
    bool resolving_ = false;
};

} // namespace mirevale
