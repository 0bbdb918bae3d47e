// cwbsim-hostd: the host server of one simulated system.
//
//   cwbsim-hostd --config FILE --system NAME --socket PATH
//                [--port N] [--port-file F] [--pid-file F] [--log F]
//                [--max-jobs N] [--foreground]
//
// Listens on the Unix socket PATH (mode 0600; only the account the server
// runs as may connect, checked by the peer's credentials) and on TCP
// 127.0.0.1:N (0, the default: a free port, written to the port file), where
// a client must present the system's secret from the configuration. Each
// connection is served by a process of its own that runs its one job, as
// the platform runs a database server job per connection: a client that
// breaks the protocol or goes away loses its own job and nothing else.
//
// As the platform's prestart jobs do, a few job processes (the system's
// `prestartjobs`, default 2) are started ahead and wait for a connection;
// the one that takes a connection serves it alone and ends with it, and the
// server starts another in its place. A prestarted job holds nothing of any
// user: it signs on to the engine only once its client has signed on.
//
// Without --foreground the server detaches once it listens and the command
// returns 0 (the port on standard output), or 1 with the reason. SIGTERM ends
// it and every job it runs.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "simulator/hostd/serve.h"
#include "simulator/host/job.h"
#include "simulator/host/systems.h"

namespace {

using cwbsim::SystemConfig;

struct Options {
  std::string config, system, socket, port_file, pid_file, log;
  uint16_t port = 0;
  unsigned max_jobs = 150;
  bool foreground = false;
};

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

void Log(const std::string& line) {
  char stamp[32];
  const time_t now = time(nullptr);
  tm t{};
  gmtime_r(&now, &t);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
  std::fprintf(stderr, "%s cwbsim-hostd[%d] %s\n", stamp, static_cast<int>(getpid()),
               line.c_str());
  std::fflush(stderr);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: cwbsim-hostd --config FILE --system NAME --socket PATH [--port N]\n"
               "       [--port-file F] [--pid-file F] [--log F] [--max-jobs N] [--foreground]\n");
  std::exit(2);
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--config") o->config = value();
    else if (a == "--system") o->system = value();
    else if (a == "--socket") o->socket = value();
    else if (a == "--port") o->port = static_cast<uint16_t>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--port-file") o->port_file = value();
    else if (a == "--pid-file") o->pid_file = value();
    else if (a == "--log") o->log = value();
    else if (a == "--max-jobs") o->max_jobs = static_cast<unsigned>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--foreground") o->foreground = true;
    else Usage();
  }
  return !o->config.empty() && !o->system.empty() && !o->socket.empty() && o->max_jobs > 0;
}

int ListenLocal(const std::string& path, std::string* error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    *error = "the socket path is too long: " + path;
    return -1;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  // A socket left by a server that died goes; anything else at the path stays.
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return -1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const mode_t old = umask(077);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(old);
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
    *error = "cannot listen on " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int ListenLoopback(uint16_t wanted, uint16_t* port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(wanted);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another interface
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    *error = "cannot listen on 127.0.0.1:" + std::to_string(wanted) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

bool WriteFile(const std::string& path, const std::string& text) {
  if (path.empty()) return true;
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The peer of a Unix socket connection may use the system when it runs as
// the account this server runs as (the system's owner).
bool TrustedPeer(int fd, std::string* identity) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    *identity = "unknown peer";
    return false;
  }
  *identity = "uid " + std::to_string(cred.uid) + " pid " + std::to_string(cred.pid);
  return cred.uid == geteuid();
}

// Reads and zeroes what a refused client has sent already (its sign-on
// travels with its hello), without waiting: a socket closed with bytes
// unread resets the connection, and a client may then lose the answer
// that says why it was refused.
void DiscardPending(int fd) {
  uint8_t scratch[4096];
  for (int i = 0; i < 16; ++i) {
    const ssize_t n = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n <= 0) break;
  }
  volatile uint8_t* p = scratch;
  for (size_t i = 0; i < sizeof scratch; ++i) p[i] = 0;
}

// Serves one accepted connection in a process of its own; never returns.
[[noreturn]] void RunJob(int fd, bool tcp, const SystemConfig& system) {
  cwbsim::hostd::Peer peer;
  peer.tcp = tcp;
  if (tcp) {
    peer.identity = "TCP client";
  } else {
    peer.trusted = TrustedPeer(fd, &peer.identity);
  }
  cwbsim::wire::Channel channel(fd);
  const std::string problem = cwbsim::hostd::Serve(channel, system, peer);
  if (!problem.empty()) Log(peer.identity + ": " + problem + "; the job ended");
  channel.Close();
  std::exit(0);
}

// The listening sockets and the pipe on which a prestarted job tells the
// server it has taken a connection (its process id).
struct Listeners {
  int local = -1;
  int loopback = -1;
  int taken = -1;  // write end
};

// A prestarted job: waits for a connection on either socket, takes one,
// tells the server and serves it; never returns.
[[noreturn]] void RunPrestarted(const Listeners& l, pid_t server, const SystemConfig& system) {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  // An idle job ends with its server, however the server ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != server) std::exit(0);
  cwbsim::hostd::PrepareConnection();
  pollfd fds[2] = {{l.local, POLLIN, 0}, {l.loopback, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) std::exit(1);
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      // Several idle jobs wake for one connection: the sockets do not block,
      // so all but one find nothing and wait again.
      const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      prctl(PR_SET_PDEATHSIG, 0);  // a running job ends with its connection
      const pid_t self = getpid();
      (void)!write(l.taken, &self, sizeof self);
      close(l.local);
      close(l.loopback);
      close(l.taken);
      RunJob(fd, i == 1, system);
    }
  }
}

int Main(const Options& o, int ready_fd) {
  auto report = [&](const std::string& text) {
    if (ready_fd >= 0) {
      (void)!write(ready_fd, text.data(), text.size());
      close(ready_fd);
    } else if (text.rfind("error: ", 0) == 0) {
      std::fputs(("cwbsim-hostd: " + text.substr(7)).c_str(), stderr);
    }
  };
  setenv("CWBSIM_SYSTEMS", o.config.c_str(), 1);
  struct stat st{};
  if (stat(o.config.c_str(), &st) != 0) {
    report("error: cannot read " + o.config + "\n");
    return 1;
  }
  auto system = cwbsim::FindSystem(o.system);
  if (!system) {
    report("error: system " + o.system + " is not configured in " + o.config + "\n");
    return 1;
  }
  if (!system->host_secret.empty() && (st.st_mode & 077) != 0) {
    report("error: " + o.config + " holds the host secret and others may read it (chmod 600)\n");
    return 1;
  }
  std::string error;
  const int local = ListenLocal(o.socket, &error);
  uint16_t port = 0;
  const int loopback = local < 0 ? -1 : ListenLoopback(o.port, &port, &error);
  if (local < 0 || loopback < 0) {
    if (local >= 0) unlink(o.socket.c_str());
    report("error: " + error + "\n");
    return 1;
  }
  if (!WriteFile(o.port_file, std::to_string(port) + "\n") ||
      !WriteFile(o.pid_file, std::to_string(getpid()) + "\n")) {
    unlink(o.socket.c_str());
    report("error: cannot write the port or pid file\n");
    return 1;
  }

  int taken_pipe[2] = {-1, -1};
  if (fcntl(local, F_SETFL, O_NONBLOCK) != 0 || fcntl(loopback, F_SETFL, O_NONBLOCK) != 0 ||
      pipe2(taken_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    unlink(o.socket.c_str());
    report("error: cannot set up the listening sockets: " + std::string(std::strerror(errno)) +
           "\n");
    return 1;
  }
  const Listeners listeners{local, loopback, taken_pipe[1]};

  struct sigaction sa{};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Forked jobs inherit what a sign-on sets up on first use.
  cwbsim::host::PrepareSignOns();
  Log("serving system " + system->name + " on " + o.socket + " and 127.0.0.1:" +
      std::to_string(port));
  report("ok " + std::to_string(port) + "\n");

  const pid_t server = getpid();
  std::set<pid_t> jobs;  // every job process, idle prestarted ones included
  std::set<pid_t> idle;  // prestarted jobs that wait for a connection
  const size_t prestart = std::min<size_t>(system->prestart_jobs, o.max_jobs);
  while (g_stop == 0) {
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) {
      jobs.erase(p);
      idle.erase(p);
    }
    for (pid_t p; read(taken_pipe[0], &p, sizeof p) == static_cast<ssize_t>(sizeof p);) {
      idle.erase(p);
    }
    // Prestarted jobs in place of those taken, within the jobs allowed.
    while (idle.size() < prestart && jobs.size() < o.max_jobs) {
      const pid_t child = fork();
      if (child < 0) break;
      if (child == 0) {
        close(taken_pipe[0]);
        RunPrestarted(listeners, server, *system);
      }
      jobs.insert(child);
      idle.insert(child);
    }
    // While prestarted jobs wait, they take the connections; without one
    // (none configured, or as many jobs as allowed) the server takes them,
    // to fork a job or to refuse.
    pollfd fds[3] = {{taken_pipe[0], POLLIN, 0}, {local, POLLIN, 0}, {loopback, POLLIN, 0}};
    const nfds_t watched = idle.empty() ? 3 : 1;
    const int n = poll(fds, watched, 500);
    if (n <= 0) continue;
    for (nfds_t i = 1; i < watched; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (jobs.size() >= o.max_jobs) {
        const auto busy = cwbsim::hostd::BusyReply();
        (void)!send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        DiscardPending(fd);
        close(fd);
        continue;
      }
      const pid_t child = fork();
      if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        close(local);
        close(loopback);
        close(taken_pipe[0]);
        close(taken_pipe[1]);
        RunJob(fd, i == 2, *system);
      }
      if (child > 0) jobs.insert(child);
      close(fd);
    }
  }

  // Stopping: no new connections, then every job ends.
  close(local);
  close(loopback);
  close(taken_pipe[0]);
  close(taken_pipe[1]);
  unlink(o.socket.c_str());
  for (pid_t p : jobs) kill(p, SIGTERM);
  for (int waited = 0; !jobs.empty() && waited < 100; ++waited) {
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) jobs.erase(p);
    if (!jobs.empty()) usleep(50000);
  }
  for (pid_t p : jobs) kill(p, SIGKILL);
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  if (!o.pid_file.empty()) unlink(o.pid_file.c_str());
  if (!o.port_file.empty()) unlink(o.port_file.c_str());
  Log("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) Usage();
  if (o.foreground) return Main(o, -1);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(pipe_fds[0]);
    setsid();
    const int null_fd = open("/dev/null", O_RDWR);
    const int log_fd =
        o.log.empty() ? null_fd : open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(log_fd >= 0 ? log_fd : null_fd, 2);
    return Main(o, pipe_fds[1]);
  }
  close(pipe_fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(pipe_fds[0]);
  if (answer.rfind("ok ", 0) == 0) {
    std::fputs(answer.c_str() + 3, stdout);
    return 0;
  }
  std::fputs(answer.empty() ? "cwbsim-hostd: the server did not start\n"
                            : ("cwbsim-hostd: " + answer).c_str(),
             stderr);
  return 1;
}
