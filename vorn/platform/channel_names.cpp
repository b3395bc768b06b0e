/*
 * Works out where the datagrams go from environment variables. The mailslot directory comes from
 * VORN_MAILSLOT_DIR, else XDG_RUNTIME_DIR plus /mailslot, else /tmp/mailslot. The broadcast
 * address comes from VORN_BROADCAST or the default; parseHostPort reads it and formatHostPort
 * writes it back.
 */
#include "channel_names.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give "", so both fall through to the next choice.
    return v ? v : "";
}
}  // namespace

std::string mailslotDirectory()
{
    const std::string dir = environment("VORN_MAILSLOT_DIR");
    if (!dir.empty())
        return dir;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/mailslot";
    return "/tmp/mailslot";
}

std::string localMailslotPath() { return mailslotDirectory() + "/" + mailslotName; }

bool parseHostPort(const std::string& text, sockaddr_in& address, std::string& problem)
{
    // Splits at the last colon: "a:b:80" gives host "a:b", which inet_pton then refuses.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        problem = "\"" + text + "\" is not host:port";
        return false;
    }
    const std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    sockaddr_in a;
    // Zeroing first leaves the padding bytes of sockaddr_in at 0.
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        problem = "\"" + host + "\" is not a numeric IPv4 address";
        return false;
    }
    // At most five digits are checked before atoi, so it cannot overflow. "0" and "70000" are
    // refused, while "00080" passes as port 80.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(port.c_str()) < 1 || std::atoi(port.c_str()) > 65535) {
        problem = "\"" + port + "\" is not a port number (1 ... 65535)";
        return false;
    }
    a.sin_port = htons(static_cast<unsigned short>(std::atoi(port.c_str())));
    // Written only on success; on any failure the caller's address is left as it was.
    address = a;
    return true;
}

bool broadcastAddress(sockaddr_in& address, std::string& text, std::string& problem)
{
    text = environment("VORN_BROADCAST");
    if (text.empty())
        text = defaultBroadcastAddress;
    if (!parseHostPort(text, address, problem)) {
        // The prefix names the variable even when the failing text was the built-in default.
        problem = "VORN_BROADCAST: " + problem;
        return false;
    }
    return true;
}

std::string formatHostPort(const sockaddr_in& address)
{
    // If inet_ntop fails the buffer stays empty and the result is just ":port".
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}
