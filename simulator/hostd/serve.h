// One connection of the host server: the hello, the sign-on and the job
// that runs the connection's requests until the client ends it or goes.
#ifndef CWBSIM_HOSTD_SERVE_H_
#define CWBSIM_HOSTD_SERVE_H_

#include <cstdint>
#include <string>

#include "simulator/host/systems.h"
#include "simulator/wire/channel.h"

namespace cwbsim::hostd {

struct Peer {
  bool tcp = false;        // over TCP the hello must carry the system's secret
  bool trusted = false;    // a Unix socket peer of the system owner's account
  std::string identity;    // for the log
};

// Seconds a client has to complete its hello and sign-on.
inline constexpr uint32_t kSignOnSeconds = 10;

// Readies this process for the one connection it will serve, while it
// waits for it: the thread that watches the client (a thread costs a
// process that was just forked a few hundred microseconds) is made here.
void PrepareConnection();

// Serves one connection to its end. Returns a line for the log when the
// client broke the protocol (the job then ends), empty otherwise.
std::string Serve(wire::Channel& channel, const SystemConfig& system, const Peer& peer);

// The Hello refusal sent when the host runs as many jobs as it may.
std::vector<uint8_t> BusyReply();

// Compares two secrets in time that depends only on their lengths.
[[nodiscard]] bool SameSecret(std::string_view given, std::string_view expected);

}  // namespace cwbsim::hostd

#endif  // CWBSIM_HOSTD_SERVE_H_
