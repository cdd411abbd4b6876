#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

namespace mirlec::network {

// The least an answer that has begun to arrive brings in each period of the read time-out; an
// answer bringing fewer bytes is a drip and ends as a stall does.
inline constexpr std::uint64_t SlowestAnswerBytes = 1024;

// Keeps the read time-out of one answer as a bound on a stall, not on the transfer: each wait for
// the answer's next bytes lasts at most the time-out ("stalled"), and once bytes have come, each
// period of the time-out brings at least SlowestAnswerBytes ("too slow"). An answer that keeps
// coming is never ended for its length (the body limit bounds that). When the answer stalls or
// drips, `end` is called (it closes the connection, which ends the pending read) and Failure()
// says which happened.
class ArrivalWatch {
public:
    // `heldBelow`, asked before the answer is ended, tells whether bytes wait below the mark at
    // which the reader asked to be woken (it then lowers that mark): the answer is not stalled,
    // and gets another period.
    ArrivalWatch(boost::asio::io_context& ioc, std::chrono::milliseconds timeout,
                 std::function<void()> end, std::function<bool()> heldBelow = {});

    // The wait for the answer begins.
    void Start();
    // `bytes` of the answer have come.
    void Arrived(std::size_t bytes);
    // The answer was read, or its read failed otherwise.
    void Stop();
    // Why the answer was ended ("stalled: nothing arrived in 300 ms", "too slow: fewer than
    // 1 KiB arrived in 300 ms"); empty when it was not.
    const std::string& Failure() const { return failure; }

private:
    using Clock = std::chrono::steady_clock;
    void Arm();
    void Check(const boost::system::error_code& ec);
    void End(std::string why);

    boost::asio::steady_timer timer;
    std::chrono::milliseconds timeout;
    std::function<void()> end;
    std::function<bool()> heldBelow;
    std::string failure;
    bool watching = false;
    bool begun = false;  // bytes of the answer have come
    std::uint64_t arrived = 0;
    Clock::time_point lastArrival;
    Clock::time_point periodStart;  // while begun
    std::uint64_t arrivedAtPeriodStart = 0;
};

// A dynamic buffer over `Inner` (a Beast flat buffer) that tells `watch` of every byte read into
// it; the HTTP reads take it in place of the buffer itself.
template <class Inner>
class WatchedBuffer {
public:
    using const_buffers_type = typename Inner::const_buffers_type;
    using mutable_buffers_type = typename Inner::mutable_buffers_type;

    WatchedBuffer(Inner& inner, ArrivalWatch& watch) : inner(inner), watch(watch) {}

    std::size_t size() const { return inner.size(); }
    std::size_t max_size() const { return inner.max_size(); }
    std::size_t capacity() const { return inner.capacity(); }
    const_buffers_type data() const { return inner.data(); }
    mutable_buffers_type prepare(std::size_t n) { return inner.prepare(n); }
    void commit(std::size_t n) {
        inner.commit(n);
        if (n > 0) watch.Arrived(n);
    }
    void consume(std::size_t n) { inner.consume(n); }

private:
    Inner& inner;
    ArrivalWatch& watch;
};

}  // namespace mirlec::network
