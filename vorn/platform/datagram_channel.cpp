/*
 * Sends the station's messages as datagrams over one socket, either connected to a Unix-domain
 * socket that a reader already created or an unconnected UDP socket with broadcast enabled.
 * openStationChannel tries the local socket first and falls back to the broadcast address, so a
 * station runs with or without a local reader. kind_ records which socket is open and selects send
 * or sendto in sendMessage. Each open first closes the previous socket, and any failed or short
 * send ends the process.
 */
#include "datagram_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channel_names.h"

DatagramChannel::~DatagramChannel() { close(); }

// Can be called repeatedly: the descriptor is reset to -1, so a later call, including the
// destructor's, closes nothing twice.
void DatagramChannel::close()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    kind_ = closed;
}

bool DatagramChannel::openLocal(const std::string& path, int& error)
{
    close();
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
    // rejected; the memcpy below copies that terminator.
    if (path.size() >= sizeof address.sun_path) {
        error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = errno;
        return false;
    }
    // Connecting opens only what exists: ENOENT without a reader's socket,
    // ECONNREFUSED when it is left over from a reader that has gone.
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        ::close(s);
        return false;
    }
    socket_ = s;
    kind_ = local;
    return true;
}

bool DatagramChannel::openBroadcast(const sockaddr_in& address, int& error)
{
    close();
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = errno;
        return false;
    }
    const int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = errno;
        ::close(s);
        return false;
    }
    socket_ = s;
    kind_ = broadcast;
    address_ = address;
    return true;
}

void DatagramChannel::sendMessage(const char* bytes, std::size_t count)
{
    ssize_t sent;
    // MSG_NOSIGNAL makes a vanished reader an error return instead of SIGPIPE; a send interrupted
    // by a signal is simply repeated.
    do {
        if (kind_ == broadcast)
            sent = sendto(socket_, bytes, count, MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        else
            sent = send(socket_, bytes, count, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(count))
        return;
    // A send that returns fewer bytes than asked sets no errno of its own, so it is reported as
    // EMSGSIZE.
    const int error = sent < 0 ? errno : EMSGSIZE;
    std::fprintf(stderr, "ERROR: Unable to write to mailslot %d\n", error);
    std::fflush(stderr);
    close();
    std::exit(1);
}

void openStationChannel(DatagramChannel& channel)
{
    int error = 0;
    if (channel.openLocal(localMailslotPath(), error)) {
        std::fputs("local connection open\n", stdout);
        std::fflush(stdout);
        return;
    }
    // The local failure is reported but is not fatal; the broadcast address is tried next, and
    // only its failure ends the process.
    std::fprintf(stderr, "ERROR: Unable to create local mailslot %d\n", error);
    std::fflush(stderr);
    sockaddr_in address;
    std::string text, problem;
    if (!broadcastAddress(address, text, problem)) {
        std::fprintf(stderr, "ERROR: Unable to create broadcast mailslot %d (%s)\n", EINVAL,
                     problem.c_str());
        std::fflush(stderr);
        std::exit(1);
    }
    if (!channel.openBroadcast(address, error)) {
        std::fprintf(stderr, "ERROR: Unable to create broadcast mailslot %d\n", error);
        std::fflush(stderr);
        std::exit(1);
    }
    std::fputs("broadcasting to network\n", stdout);
    std::fflush(stdout);
}
