// The reading end of the station's channel: creates the local socket (and
// removes it again) or listens on a UDP address. Used by vorn-listen and
// by tests.
#pragma once

#include <netinet/in.h>

#include <string>

class DatagramReceiver {
public:
    enum class Receive { datagram, timedOut, interrupted, failed };

    DatagramReceiver() = default;
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;
    ~DatagramReceiver();

    // Creates the socket at `path`. A socket file left by a reader that has
    // gone is replaced; one in use by a live reader is not.
    bool bindLocal(const std::string& path, std::string& problem);
    // Listens on `address` (port 0: any free port, see boundAddress()).
    bool bindUdp(const sockaddr_in& address, std::string& problem);
    // Closes the socket and removes the socket file it created.
    void close();

    const sockaddr_in& boundAddress() const { return bound_; }

    // Waits up to timeoutMs (negative: without limit) for one datagram and
    // stores all its bytes.
    Receive receive(std::string& datagram, int timeoutMs);
    // errno of the last failure.
    int lastError() const { return lastError_; }

private:
    int socket_ = -1;
    std::string path_;
    sockaddr_in bound_{};
    int lastError_ = 0;
};

// Creates the directory for the local socket (its parent must exist),
// readable by its owner only. True when it exists afterwards.
bool ensureMailslotDirectory(const std::string& directory, std::string& problem);
