// alphasim: fault-free 5- or 8-valued simulation of every pair of
// consecutive patterns of a test file, written as a ".mvl" file.
#include <cstring>
#include <string>

#include "fsimul.h"
#include "infile.h"
#include "messages.h"
#include "mudel.h"
#include "mvsimul.h"
#include "textnum.h"
#include "vector.h"

namespace {

// alphasim_main resets this to 5 before the options are read.
int alphabet = 5;
std::string extension = ".tst";
bool extension_given = false;

[[noreturn]] void usage() {
  Error("Usage: alphasim [options] <design>\nOptions:\n"
        "  -values <alphabet>          If alphabet is 5 then 5-valued simulation\n"
        "                              is performed (default).\n"
        "                              8 selects 8-valued simulation\n"
        "  -extension <fileExtension>  File extension of input patterns file.\n"
        "                              Default is \"tst\".\n",
        -1);
}

void options(int argc, char** argv) {
  // Options come in switch and value pairs, and the last argument is the design.
  for (int i = 1; i < argc - 1; i += 2) {
    const char* word = argv[i];
    const char* value = argv[i + 1];
    if (strcmp(word, "-values") == 0) {
      long long v = 0;
      // A number from 0 to 8 is read, and then only 5 or 8 is accepted, so "-values 6" is refused.
      if (!WholeNumber(value, 0, 8, v) || (v != 5 && v != 8)) Errors("Illegal option", value, -1);
      alphabet = static_cast<int>(v);
    } else if (strcmp(word, "-extension") == 0) {
      // The extension is given without its dot: "-extension pat" reads design.pat.
      extension = std::string(".") + value;
      extension_given = true;
    } else if (strcmp(word, "-faults") == 0) {
      Error("Option 'faults' is not currently implemented", -1);
    } else {
      Errors("Illegal option", word, -1);
    }
  }
}

int alphasim_main(int argc, char** argv) {
  TextOut("Multi-Valued Simulator\n");
  if (argc < 2) usage();
  alphabet = 5;
  options(argc, argv);
  std::string design = argv[argc - 1];
  // The transitions are a result of their own: they never replace the
  // patterns they were made from.
  if (extension_given) RefuseOutputOverInput("-extension", design + ".mvl", {design + extension});
  read_ag(design + ".agm");
  // Must be set before read_vec, which is the call that reads the table.
  READ_FAULT_TABLE = 0;  // only the patterns are simulated
  read_vec(design + extension);
  BeginProcessing("Multi-valued simulation");
  // The simulation works on pairs of consecutive patterns, so at least two are needed.
  if (vcount < 2) Error("Test pattern file must contain at least 2 vectors", -1);
  alloc_mv_simul();
  StartTimer();
  // Only the 8-valued run simulates the patterns plainly first.
  if (alphabet == 8) simul();
  mv_simul(alphabet);
  EndProcessing();
  EndTimer();
  free_mv_simul();
  write_vec(design + ".mvl", 6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(alphasim_main, argc, argv); }
