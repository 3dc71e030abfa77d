/*
 * Opens input files but refuses folders, and compares paths by device and inode so that a run can
 * stop before a result replaces one of its inputs.
 */
#include "infile.h"

#include <sys/stat.h>

#include "messages.h"

FILE* OpenInput(const std::string& path, const char* mode) {
  FILE* f = fopen(path.c_str(), mode);
  if (f == nullptr) return nullptr;
  struct stat st;
  // fstat on the open stream checks the very file fopen got, and a failed fstat is refused like an
  // unopenable path.
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void RefuseOutputOverInput(const std::string& option, const std::string& output,
                           const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (SameFile(output, input)) Errors(option, "Output file is an input file of the run", -1);
}
