#pragma once

#include "core/accounts/PublishedAccounts.hpp"
#include "core/results/ResultItemDataLoader.hpp"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace mirevale {

// The provider calls of one item kind under way, shared by every loader of
// that kind (over one provider client, cache and pin store), so that a load
// joins a call that answers it instead of making one more. A call lasts as
// long as the providers take, tens of seconds against one that does not
// answer, and each tab switch starts a load: without joining they pile up.
//
// Which loads join which: only loads of the same account list (the same
// generation of the published list), so a load asked after an account change
// never gets the answer of a call made before it. A load that may answer from
// the cache joins the call under way, whose answer is at least as new as any
// cached one. A reload must answer with what the providers say after it was
// asked, so it never joins a call under way: it waits for the next call,
// which starts when the one under way has landed, and every reload asked
// meanwhile joins that same next call. So at most two calls of one list are
// known at a time, one of them under way.
//
// A subscriber that detaches only leaves its call: the call goes on for the
// others, and lands (cache and pins) even when nobody listens any more. A call
// whose account list was replaced since is another matter: once nobody waits
// for it, it is abandoned, and its maker stops it, so that a removed account
// gets no request and a call for a gone list holds no thread.
template <ResultItem Item> class FetchesInFlight {
public:
    using Subject = typename LoadPublisher<Item>::Subject;
    using Snapshot = PublishedAccounts::Snapshot;

    // One provider call, for the account list it was made with.
    struct Flight {
        std::uint64_t number;
        Snapshot accounts;
    };

    // What became of a load that asked to join.
    struct Joining {
        enum class Outcome {
            answeredFromCache, // `cached` holds the list; nothing was joined
            joinedCallUnderWay,
            waitsForNextCall,
            makesCall, // the caller makes the call of `flight`, then lands it
        };
        Outcome outcome;
        std::optional<QList<Item>> cached;
        std::optional<Flight> flight;
    };

    // What landing a call gives its maker.
    struct Landing {
        // Every subscriber still joined, to be sent the answer.
        std::vector<std::shared_ptr<Subject>> subjects;
        // The next call of the same list that reloads wait for, which the
        // caller makes next.
        std::optional<Flight> next;
    };

    // Joins the subject to the call that answers it, or makes it the maker of
    // a new one. A load that is not a reload first asks `lookUpCache`, under
    // the same lock that lands calls, so it either finds the answer a call
    // cached or joins that call: never neither.
    template <class LookUpCache>
    Joining join(const Snapshot& accounts, bool reload, std::shared_ptr<Subject> subject,
                 LookUpCache lookUpCache) {
        const std::lock_guard lock(mutex_);
        if (!reload) {
            if (std::optional<QList<Item>> cached = lookUpCache())
                return {Joining::Outcome::answeredFromCache, std::move(cached), std::nullopt};
        }
        dropDetachedSubscribers();
        Call* underWay = find(accounts.generation, true);
        if (!underWay) {
            calls_.push_back({nextNumber_++, accounts, true, {std::move(subject)}});
            return {Joining::Outcome::makesCall, std::nullopt, flightOf(calls_.back())};
        }
        if (!reload) {
            underWay->subjects.push_back(std::move(subject));
            return {Joining::Outcome::joinedCallUnderWay, std::nullopt, std::nullopt};
        }
        if (Call* next = find(accounts.generation, false))
            next->subjects.push_back(std::move(subject));
        else
            calls_.push_back({nextNumber_++, accounts, false, {std::move(subject)}});
        return {Joining::Outcome::waitsForNextCall, std::nullopt, std::nullopt};
    }

    // Ends the call: `keepAnswer` (the cache write) runs under the lock, so a
    // load asks the cache either before (and has joined) or after it. The
    // next call of the same list, if reloads wait for one, is under way from
    // here.
    template <class KeepAnswer> Landing land(const Flight& flight, KeepAnswer keepAnswer) {
        const std::lock_guard lock(mutex_);
        keepAnswer();
        Landing landing;
        const auto landed = std::find_if(calls_.begin(), calls_.end(), [&flight](const Call& call) {
            return call.number == flight.number;
        });
        if (landed == calls_.end())
            return landing;
        landing.subjects = std::move(landed->subjects);
        calls_.erase(landed);
        if (Call* next = find(flight.accounts.generation, false)) {
            next->started = true;
            landing.next = flightOf(*next);
        }
        return landing;
    }

    // Whether the flight's call is wanted no more: the published list is of
    // another generation now, and none of its subscribers still listens.
    bool abandoned(const Flight& flight, std::uint64_t currentGeneration) const {
        if (flight.accounts.generation == currentGeneration)
            return false;
        const std::lock_guard lock(mutex_);
        const auto call = std::find_if(calls_.begin(), calls_.end(), [&flight](const Call& known) {
            return known.number == flight.number;
        });
        return call == calls_.end() || std::none_of(call->subjects.begin(), call->subjects.end(),
                                                    [](const std::shared_ptr<Subject>& subject) {
                                                        return subject->hasSubscriber();
                                                    });
    }

    // How many calls are known, under way or waited for.
    std::size_t callCount() const {
        const std::lock_guard lock(mutex_);
        return calls_.size();
    }

private:
    struct Call {
        std::uint64_t number;
        Snapshot accounts;
        bool started;
        std::vector<std::shared_ptr<Subject>> subjects;
    };

    static Flight flightOf(const Call& call) { return {call.number, call.accounts}; }

    Call* find(std::uint64_t generation, bool started) {
        const auto found = std::find_if(calls_.begin(), calls_.end(), [&](const Call& call) {
            return call.accounts.generation == generation && call.started == started;
        });
        return found == calls_.end() ? nullptr : &*found;
    }

    // A call against a provider that never answers may gather a subscriber
    // at every tab switch: those that left go as the next one comes.
    void dropDetachedSubscribers() {
        for (Call& call : calls_)
            std::erase_if(call.subjects, [](const std::shared_ptr<Subject>& subject) {
                return !subject->hasSubscriber();
            });
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_; // a few: at most two per account list
    std::uint64_t nextNumber_ = 0;
};

} // namespace mirevale
