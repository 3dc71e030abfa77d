#include "outfile.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

#include "messages.h"

#include <set>

namespace {
// Temporary files still open when the process ends (a fatal Error exits
// without unwinding, Ctrl-C or a kill ends it anywhere) are removed, so no
// half-written file is left behind.
std::set<std::string>& Pending() {
  static std::set<std::string> pending;
  return pending;
}
void RemovePending();

// The signals that end a run from outside: an interrupt at the terminal, a
// kill, the terminal going away.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the pending temporaries and ends the process as the signal would
// have, so the shell sees 128 + the signal.  Only unlink is called here:
// the set is not changed while these signals may arrive (see Guard), and
// walking it allocates nothing.
extern "C" void EndOnSignal(int sig) {
  for (const std::string& t : Pending()) unlink(t.c_str());
  signal(sig, SIG_DFL);
  raise(sig);  // blocked while this handler runs, delivered on return
}

void CatchEndingSignals() {
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal the caller ignores (nohup's SIGHUP, say) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = EndOnSignal;
    sigemptyset(&act.sa_mask);
    for (int other : kEndingSignals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}

// Holds the ending signals back while the set of pending files changes.
class Guard {
 public:
  Guard() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : kEndingSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~Guard() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void DropPending(const std::string& t) {
  Guard g;
  Pending().erase(t);
}
// At exit: the set is destroyed after this, so the signals no longer look
// at it.
void RemovePending() {
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == EndOnSignal) signal(sig, SIG_DFL);
  }
  for (const std::string& t : Pending()) unlink(t.c_str());
}
}  // namespace

bool OutFile::Open(const std::string& path) {
  path_ = path;
  tmp_ = path + ".tmpXXXXXX";
  // The set must exist before its cleanup is registered: exit() runs the
  // cleanup and the set's destructor in reverse order of their set-up.  The
  // file is created and entered in the set with the ending signals held, so
  // none comes between the two.
  Pending();
  static bool registered = (atexit(RemovePending), CatchEndingSignals(), true);
  (void)registered;
  Guard g;
  int fd = mkstemp(&tmp_[0]);
  if (fd < 0) return false;
  // Keep the permissions an ordinary fopen would have given the file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  Pending().insert(tmp_);
  fp_ = fdopen(fd, "w+");
  if (fp_ == nullptr) {
    close(fd);
    unlink(tmp_.c_str());
    Pending().erase(tmp_);
    return false;
  }
  return true;
}

bool OutFile::Commit() {
  if (fp_ == nullptr) return false;
  bool ok = fflush(fp_) == 0 && ferror(fp_) == 0;
  ok = (fclose(fp_) == 0) && ok;
  fp_ = nullptr;
  if (ok) ok = rename(tmp_.c_str(), path_.c_str()) == 0;
  if (!ok) unlink(tmp_.c_str());
  DropPending(tmp_);
  return ok;
}

OutFile::~OutFile() {
  if (fp_ != nullptr) {
    fclose(fp_);
    unlink(tmp_.c_str());
    DropPending(tmp_);
  }
}

void OpenOutput(OutFile& f, const std::string& path) {
  if (!f.Open(path)) Errors(path, "Can't create output file", -1);
}

void CommitOutput(OutFile& f, const std::string& path) {
  if (!f.Commit()) Errors(path, "Can't create output file", -1);
}
