/*
 * Watches a download for two failures: nothing arriving for a whole timeout, or fewer than
 * SlowestAnswerBytes arriving in a timeout-long period that begins at the first arrival. Start
 * arms one timer, Arrived only records counts and times, and each firing of Check judges them and
 * re-arms through Arm. When heldBelow is given and returns true at a failing check, both windows
 * restart instead. End stores the reason in failure and calls end; a cancelled wait or one after
 * Stop does nothing.
 */
#include "Https/ArrivalWatch.hpp"

#include <algorithm>
#include <utility>

namespace mirlec::network {

ArrivalWatch::ArrivalWatch(boost::asio::io_context& ioc, std::chrono::milliseconds timeout,
                           std::function<void()> end, std::function<bool()> heldBelow)
    : timer(ioc), timeout(timeout), end(std::move(end)), heldBelow(std::move(heldBelow)) {}

void ArrivalWatch::Start() {
    watching = true;
    begun = false;
    failure.clear();
    lastArrival = Clock::now();
    Arm();
}

void ArrivalWatch::Arrived(std::size_t bytes) {
    if (!watching) return;
    // Only noted here: the timer looks at the figures when it fires, so a fast answer costs a
    // clock reading per read and no timer operation.
    const Clock::time_point now = Clock::now();
    if (!begun) {
        begun = true;
        periodStart = now;
        arrivedAtPeriodStart = arrived;
    }
    arrived += bytes;
    lastArrival = now;
}

void ArrivalWatch::Stop() {
    watching = false;
    timer.cancel();
}

void ArrivalWatch::Arm() {
    Clock::time_point due = lastArrival + timeout;
    // Wakes at the earlier deadline, e.g. timeout 5000 ms, period begun at 0 ms, last arrival at
    // 3000 ms: due at 5000, not 8000.
    if (begun) due = std::min(due, periodStart + timeout);
    timer.expires_at(due);
    timer.async_wait([this](const boost::system::error_code& ec) { Check(ec); });
}

void ArrivalWatch::Check(const boost::system::error_code& ec) {
    if (ec || !watching) return;
    const Clock::time_point now = Clock::now();
    const std::string period = std::to_string(timeout.count()) + " ms";
    const bool stalled = now - lastArrival >= timeout;
    const bool tooSlow = begun && now - periodStart >= timeout &&
                         arrived - arrivedAtPeriodStart < SlowestAnswerBytes;
    if ((stalled || tooSlow) && heldBelow && heldBelow()) {
        lastArrival = now;
        if (begun) {
            periodStart = now;
            arrivedAtPeriodStart = arrived;
        }
        return Arm();
    }
    if (stalled) return End("stalled: nothing arrived in " + period);
    // A period that ends with enough bytes starts the next one now.
    if (begun && now - periodStart >= timeout) {
        if (tooSlow) return End("too slow: fewer than 1 KiB arrived in " + period);
        periodStart = now;
        arrivedAtPeriodStart = arrived;
    }
    Arm();
}

void ArrivalWatch::End(std::string why) {
    watching = false;
    failure = std::move(why);
    end();
}

}  // namespace mirlec::network
