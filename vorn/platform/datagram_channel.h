// The station's outgoing datagram channel (see channel_names.h): a local
// reader's socket when one exists, else UDP to the broadcast address. The
// UDP socket is never connected, so a missing reader is not an error.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>

#include "message_sink.h"

class DatagramChannel : public MessageSink {
public:
    enum Kind { closed, local, broadcast };

    DatagramChannel() = default;
    DatagramChannel(const DatagramChannel&) = delete;
    DatagramChannel& operator=(const DatagramChannel&) = delete;
    ~DatagramChannel() override;

    // Opens the socket a reader created at `path`; never creates it. On
    // failure `error` holds errno.
    bool openLocal(const std::string& path, int& error);
    // Opens a UDP socket that sends to `address` (broadcast allowed).
    bool openBroadcast(const sockaddr_in& address, int& error);
    void close();

    Kind kind() const { return kind_; }

    // Sends one datagram. If the system refuses it, prints
    // "ERROR: Unable to write to mailslot " and errno on the error stream,
    // closes the channel and ends the process with status 1.
    void sendMessage(const char* bytes, std::size_t count) override;

private:
    int socket_ = -1;
    Kind kind_ = closed;
    sockaddr_in address_{};
};

// The station's start-up: the local socket if a reader made it ("local
// connection open"), otherwise the broadcast address ("broadcasting to
// network"); if neither opens, prints the error line and ends the process
// with status 1.
void openStationChannel(DatagramChannel& channel);
