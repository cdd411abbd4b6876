#pragma once

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace HTTP::Client::detail {

// The least an answer that has begun to arrive brings in each period of the read time-out; an
// answer bringing fewer bytes is a drip and ends as a stall does.
inline constexpr std::uint64_t SlowestAnswerBytes = 1024;

// Keeps the read time-out of one answer as a bound on a stall, not on the transfer: each wait for
// the answer's next bytes lasts at most the time-out ("stalled"), and once bytes have come, each
// period of the time-out brings at least SlowestAnswerBytes ("too slow"). When the answer stalls
// or drips, `end` is called (it closes the connection, which ends the pending read) and
// Failure() says which happened.
//
// `heldBelow` is asked before either is decided: the reader may have told the socket to wake it
// only once a block has arrived, so bytes may have come that the reader has not seen. It answers
// true when it found such bytes and made the socket wake the reader for any byte from now on;
// the answer then has a fresh period.
class ArrivalWatch {
public:
    using Clock = std::chrono::steady_clock;

    ArrivalWatch(boost::asio::io_context& ioc, std::chrono::milliseconds timeout,
                 std::function<void()> end, std::function<bool()> heldBelow)
        : timer_(ioc), timeout_(timeout), end_(std::move(end)), heldBelow_(std::move(heldBelow)) {}

    void Start() {
        watching_ = true;
        lastArrival_ = Clock::now();
        Arm();
    }

    // Only noted: the timer looks at the figures when it fires, so a fast answer costs a clock
    // reading per read and no timer operation.
    void Arrived(std::size_t bytes) {
        if (!watching_) return;
        const Clock::time_point now = Clock::now();
        if (!begun_) {
            begun_ = true;
            periodStart_ = now;
            arrivedAtPeriodStart_ = arrived_;
        }
        arrived_ += bytes;
        lastArrival_ = now;
    }

    void Stop() {
        watching_ = false;
        timer_.cancel();
    }

    // "stalled: nothing arrived in 300 ms", "too slow: fewer than 1 KiB arrived in 300 ms", or
    // empty when the answer was not ended.
    const std::string& Failure() const { return failure_; }

private:
    void Arm() {
        Clock::time_point due = lastArrival_ + timeout_;
        if (begun_) due = std::min(due, periodStart_ + timeout_);
        timer_.expires_at(due);
        timer_.async_wait([this](const boost::system::error_code& ec) { Check(ec); });
    }

    void Check(const boost::system::error_code& ec) {
        if (ec || !watching_) return;
        const Clock::time_point now = Clock::now();
        const bool stalled = now - lastArrival_ >= timeout_;
        const bool periodOver = begun_ && now - periodStart_ >= timeout_;
        const bool tooSlow = periodOver && arrived_ - arrivedAtPeriodStart_ < SlowestAnswerBytes;
        if ((stalled || tooSlow) && heldBelow_()) {
            lastArrival_ = now;
            if (begun_) {
                periodStart_ = now;
                arrivedAtPeriodStart_ = arrived_;
            }
            return Arm();
        }
        const std::string period = std::to_string(timeout_.count()) + " ms";
        if (stalled) return End("stalled: nothing arrived in " + period);
        if (tooSlow) return End("too slow: fewer than 1 KiB arrived in " + period);
        if (periodOver) {
            periodStart_ = now;
            arrivedAtPeriodStart_ = arrived_;
        }
        Arm();
    }

    void End(std::string why) {
        watching_ = false;
        failure_ = std::move(why);
        end_();
    }

    boost::asio::steady_timer timer_;
    std::chrono::milliseconds timeout_;
    std::function<void()> end_;
    std::function<bool()> heldBelow_;
    std::string failure_;
    bool watching_ = false;
    bool begun_ = false;
    std::uint64_t arrived_ = 0;
    Clock::time_point lastArrival_;
    Clock::time_point periodStart_;
    std::uint64_t arrivedAtPeriodStart_ = 0;
};

// A dynamic buffer over `Inner` (a Beast flat buffer) that tells `watch` of every byte read into
// it; the HTTP reads take it in place of the buffer itself.
template <class Inner>
class WatchedBuffer {
public:
    using const_buffers_type = typename Inner::const_buffers_type;
    using mutable_buffers_type = typename Inner::mutable_buffers_type;

    WatchedBuffer(Inner& inner, ArrivalWatch& watch) : inner_(inner), watch_(watch) {}

    std::size_t size() const { return inner_.size(); }
    std::size_t max_size() const { return inner_.max_size(); }
    std::size_t capacity() const { return inner_.capacity(); }
    const_buffers_type data() const { return inner_.data(); }
    mutable_buffers_type prepare(std::size_t n) { return inner_.prepare(n); }
    void commit(std::size_t n) {
        inner_.commit(n);
        if (n > 0) watch_.Arrived(n);
    }
    void consume(std::size_t n) { inner_.consume(n); }

private:
    Inner& inner_;
    ArrivalWatch& watch_;
};

}  // namespace HTTP::Client::detail
