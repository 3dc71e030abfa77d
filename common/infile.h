// Opening an input file.  fopen succeeds on a folder, whose reads then fail
// as if the file were empty; a reader must refuse it like a missing file.
// And telling whether a result file would land on one of the run's inputs.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// fopen(path, mode), or nullptr when the path cannot be opened or names a folder.
FILE* OpenInput(const std::string& path, const char* mode);

// True when the two paths are written alike or name one file (the same
// device and inode: "./x" and "x", a hard or a symbolic link).  A path that
// names no file is the same as no other path.
bool SameFile(const std::string& a, const std::string& b);

// A result file put in place over a file that the run reads would destroy
// that file (a model given as the output of another step is gone for good).
// Ends the run with status 14, `option` naming what chose the output, when
// `output` is one of `inputs`; call it before anything is written.
void RefuseOutputOverInput(const std::string& option, const std::string& output,
                           const std::vector<std::string>& inputs);
