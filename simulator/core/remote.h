// The client's side of the host: a sign-on and a database server job reached
// through the host server process of the system (wire.h), with the calls of
// host::Job (host/job.h) and the same plain values in and out.
//
// Each sign-on opens a connection of its own, and the job started on it is
// the host's job for that connection alone; ending the job ends the
// connection. When the connection breaks, every later operation answers as
// a job whose engine session ended (class 7, connection lost).
//
// CWBSIM_IN_PROCESS=1 runs the host inside the calling process instead; it
// exists to measure what the process boundary costs, nothing else uses it.
//
// Thread safety: one thread at a time per job (the connection rule).
#ifndef CWBSIM_CORE_REMOTE_H_
#define CWBSIM_CORE_REMOTE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/host/job.h"
#include "simulator/host/outcome.h"
#include "simulator/host/secret.h"
#include "simulator/host/systems.h"
#include "simulator/wire/channel.h"

namespace cwbsim::remote {

// The host inside the calling process exists where the engine's libraries
// do (not in the Windows client DLLs).
#ifndef _WIN32
#define CWBSIM_LOCAL_HOST 1
#endif

// A signed-on connection to the host, not yet running a job.
struct Session {
  wire::Channel channel;
#ifdef CWBSIM_LOCAL_HOST
  host::SessionPtr local;  // in-process host
#endif
};
using SessionPtr = std::unique_ptr<Session>;

struct SignOnResult {
  uint32_t code = 0;  // 0, 8002, 8011, 4019 (the host cannot be reached), 8
  std::string text;
  std::string user;  // the profile signed on, upper case
  SessionPtr session;
};

// Signs on to `system` as `user` (empty: the system's default user); without
// a password the host signs on with the system's password file. The
// password travels once, and the bytes that carried it are wiped.
[[nodiscard]] SignOnResult SignOn(const SystemConfig& system, std::string_view user,
                                  const Secret* password);

class Job {
 public:
  static std::unique_ptr<Job> Start(SessionPtr session, const SystemConfig& system,
                                    std::string user, const host::JobAttributes& attributes,
                                    host::Outcome* outcome);
  // Ends the job; its engine session has ended when this returns.
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  bool Apply(const host::JobAttributes& attributes, host::Outcome* outcome);
  [[nodiscard]] static std::string FunctionalLevel() { return host::Job::FunctionalLevel(); }
  [[nodiscard]] const std::string& user() const { return user_; }
  [[nodiscard]] const host::JobAttributes& attributes() const { return attributes_; }
  [[nodiscard]] const SystemConfig& system() const { return system_; }

  [[nodiscard]] std::vector<std::string> LibraryList(bool user_part_only);
  host::Outcome Prepare(std::string_view statement_name, std::string_view text,
                        host::Description* out, bool labels = false);
  void DropStatement(std::string_view statement_name);
  host::Outcome Describe(std::string_view statement_name, host::Description* out);
  host::Outcome Execute(std::string_view statement_name, std::span<const uint8_t> params,
                        std::span<const int16_t> indicators, int32_t timeout_seconds,
                        std::vector<uint8_t>* out_params = nullptr,
                        std::vector<uint8_t>* out_indicators = nullptr);
  host::Outcome Open(std::string_view statement_name, std::string_view cursor_name,
                     std::span<const uint8_t> params, std::span<const int16_t> indicators,
                     bool hold, int32_t timeout_seconds, host::Description* opened = nullptr);
  host::Outcome Fetch(std::string_view cursor_name, uint32_t max_rows, int32_t timeout_seconds,
                      host::Block* block);
  host::Outcome Close(std::string_view cursor_name);
  host::Outcome RetrieveLob(uint32_t locator, uint32_t offset, uint32_t max_length,
                            std::vector<uint8_t>* out);
  host::Outcome NewInputLocator(std::string_view statement_name, uint32_t marker,
                                uint32_t* locator);
  host::Outcome WriteLob(uint32_t locator, uint32_t offset, std::span<const uint8_t> bytes);
  host::Outcome Commit(bool hold);
  host::Outcome Rollback(bool hold);
  bool StoreInPackage(std::string_view library, std::string_view package,
                      std::string_view statement_name, std::string_view text);
  host::Outcome Catalog(const std::string& sql, const std::vector<std::string>& params,
                        const std::vector<host::Job::CatalogColumn>& columns,
                        host::Description* description, host::Block* block);
  [[nodiscard]] bool IsOpen(std::string_view cursor_name);

 private:
  Job(SystemConfig system, std::string user, host::JobAttributes attributes);
  // Sends a request and reads its reply; false (the connection closed and
  // the reason kept) when either fails or the reply is not the request's.
  template <class Request, class Reply>
  bool Call(const Request& request, Reply* reply);
  [[nodiscard]] host::Outcome Lost() const;

#ifdef CWBSIM_LOCAL_HOST
  std::unique_ptr<host::Job> local_;
#endif
  wire::Channel channel_;
  std::string lost_;  // why the connection ended
  std::vector<uint8_t> buffer_;  // the room of the frames sent and received
  SystemConfig system_;
  std::string user_;
  host::JobAttributes attributes_;
};

}  // namespace cwbsim::remote

#endif  // CWBSIM_CORE_REMOTE_H_
