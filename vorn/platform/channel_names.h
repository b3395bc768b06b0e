// Where the station's datagrams go on this platform, in place of the
// mailslot "zuzezo":
//   - locally, a Unix datagram socket "zuzezo" in $VORN_MAILSLOT_DIR
//     (default $XDG_RUNTIME_DIR/mailslot, or /tmp/mailslot when that is
//     unset), which a reader creates before the station starts;
//   - otherwise UDP datagrams to $VORN_BROADCAST, "host:port" with a
//     numeric IPv4 host (default 127.0.0.1:29753). A LAN broadcast address
//     may be set there to reach a reader on another machine.
#pragma once

#include <netinet/in.h>

#include <string>

constexpr const char* mailslotName = "zuzezo";
constexpr unsigned short defaultBroadcastPort = 29753;
constexpr const char* defaultBroadcastAddress = "127.0.0.1:29753";

std::string mailslotDirectory();
std::string localMailslotPath();

// Reads "host:port" (numeric IPv4 host, port 1 ... 65535). On failure
// `problem` says what is wrong.
bool parseHostPort(const std::string& text, sockaddr_in& address, std::string& problem);
// $VORN_BROADCAST, or the default when it is unset or empty; `text` is
// what was read.
bool broadcastAddress(sockaddr_in& address, std::string& text, std::string& problem);
// "host:port" of an address.
std::string formatHostPort(const sockaddr_in& address);
