// The ports the add-on's tests give it: reserved ones stay theirs, closed ones answer nothing.

#include <gtest/gtest.h>

#include <fstream>

#include "TestPorts.hpp"

using namespace vessik::plugintest;

TEST(TestPorts, AReservedPortIsFreeOutsideTheSystemsRangeAndNotHandedOutTwice) {
    unsigned ephemeralLow = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    const ReservedLoopbackPort first;
    const ReservedLoopbackPort second;
    ASSERT_NE(first.Get(), 0);
    ASSERT_NE(second.Get(), 0);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_LT(first.Get(), ephemeralLow);

    // The add-on can bind it.
    const int fd = BindLoopback(first.Get());
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
}

TEST(TestPorts, AClosedPortRefusesConnectionsAndCannotBeTaken) {
    const ClosedLoopbackPort closed;
    ASSERT_NE(closed.Get(), 0);
    EXPECT_FALSE(AcceptsConnections(closed.Get()));
    EXPECT_LT(BindLoopback(closed.Get()), 0);
}
