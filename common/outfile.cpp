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

// Every signal whose default action ends the process and that a handler can
// catch: those from outside (an interrupt or quit at the terminal, a kill,
// the terminal going away, the user's and the timers' signals), a reader
// that stopped early (SIGPIPE), the limits of ulimit (SIGXCPU, SIGXFSZ) and
// the program's own faults.  (The programs ignore SIGXFSZ from their start,
// so that a write past the file-size limit fails as a write and is reported;
// like any ignored signal it stays ignored.)
const int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The ending signals with the real-time ones, which end the process too.
const sigset_t& EndingSet() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : kEndingSignals) sigaddset(&s, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
    return s;
  }();
  return set;
}

template <class F>
void ForEachEndingSignal(F f) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Removes the pending temporaries and ends the process as the signal would
// have, so the shell sees 128 + the signal (and SIGQUIT or a fault still
// dumps core where that is on).  Only unlink is called here: the set is not
// changed while these signals may arrive (see EndingSignalsHeld), and walking
// it allocates nothing.
extern "C" void EndOnSignal(int sig) {
  for (const std::string& t : Pending()) unlink(t.c_str());
  signal(sig, SIG_DFL);
  raise(sig);  // blocked while this handler runs, delivered on return
}

void CatchEndingSignals() {
  ForEachEndingSignal([](int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    // A signal the caller ignores (nohup's SIGHUP, say) stays ignored, and a
    // handler already there (a sanitizer's, say) is left to do its work.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction act {};
    act.sa_handler = EndOnSignal;
    act.sa_mask = EndingSet();
    sigaction(sig, &act, nullptr);
  });
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() { sigprocmask(SIG_BLOCK, &EndingSet(), &old_); }
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

namespace {

void DropPending(const std::string& t) {
  EndingSignalsHeld held;
  Pending().erase(t);
}
// At exit: the set is destroyed after this, so the signals no longer look
// at it.
void RemovePending() {
  ForEachEndingSignal([](int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == EndOnSignal) signal(sig, SIG_DFL);
  });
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
  EndingSignalsHeld held;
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

void CommitTogether(const std::vector<PendingOutput>& outputs) {
  for (const PendingOutput& o : outputs) {
    struct stat st;
    if (stat(o.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Errors(o.path, "Can't create output file", -1);
  }
  for (const PendingOutput& o : outputs)
    if (fflush(o.file->fp()) != 0 || ferror(o.file->fp())) Errors(o.path, "Can't create output file", -1);
  EndingSignalsHeld held;
  for (const PendingOutput& o : outputs) CommitOutput(*o.file, o.path);
}
