// A result file that appears only when it is complete: the text goes to a
// temporary file beside the target, which is renamed into place on Commit.
// A failed run (or a write error) leaves any earlier file untouched.
#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

class OutFile {
 public:
  // Returns false (and creates nothing) when the temporary file cannot be made.
  bool Open(const std::string& path);
  FILE* fp() const { return fp_; }
  // Flushes, closes and renames; false on any write or close error.
  bool Commit();
  ~OutFile();

 private:
  std::string path_, tmp_;
  FILE* fp_ = nullptr;
};

// Opens `path` for writing or ends the run with "Can't create output file".
// Commit failures end the run the same way.
void OpenOutput(OutFile& f, const std::string& path);
void CommitOutput(OutFile& f, const std::string& path);

// A result to be put in place together with others.
struct PendingOutput {
  OutFile* file;
  std::string path;
};
// Puts several results in place as one: every target is checked (a folder
// in the way would refuse the rename) and every file written out first, so
// a failure leaves all the earlier files; then all are renamed with the
// ending signals held, so a run leaves all earlier files or all new ones.
// A failure ends the run with "Can't create output file" naming the file.
void CommitTogether(const std::vector<PendingOutput>& outputs);

// Holds back every signal that would end the run, for as long as it lives:
// steps that belong together (renaming a pair of files, appending a step
// that must land whole) are not split by one.  A held signal is delivered
// when the holder goes.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};
