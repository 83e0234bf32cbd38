#pragma once

#include <QString>
#include <concepts>
#include <memory>
#include <type_traits>

namespace mirevale {

// An error of any kind (the bridge's, a decoding error, a loader's), with a
// way to ask which kind it is. Every error type has a description() for logs,
// which never shows a credential.
class AnyError {
public:
    template <class E>
    requires(!std::same_as<std::decay_t<E>, AnyError>) && requires(const E& error) {
        { error.description() } -> std::convertible_to<QString>;
    }
    AnyError(E error)
        : self_(std::make_shared<const Model<std::decay_t<E>>>(std::move(error))) {}

    // The error when it is of type E, else null.
    template <class E> const E* as() const {
        const auto* model = dynamic_cast<const Model<E>*>(self_.get());
        return model ? &model->error : nullptr;
    }
    template <class E> bool is() const { return as<E>() != nullptr; }

    QString description() const { return self_->description(); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual QString description() const = 0;
    };
    template <class E> struct Model final : Concept {
        explicit Model(E e)
            : error(std::move(e)) {}
        QString description() const override { return error.description(); }
        E error;
    };

    std::shared_ptr<const Concept> self_;
};

} // namespace mirevale
