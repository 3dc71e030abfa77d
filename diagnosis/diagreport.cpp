/*
 * The shared work of verify and faultloc. TestInput turns the command line into file names.
 * ReadDesign loads the design and its test and runs the per-output fault simulation.
 * ReadSpecification then replaces the design with its specification on the same input columns and
 * simulates it fault-free, which lets CompareOutputs mark every pattern and output pair where the
 * two disagree. A report step is gathered in a memory stream and appended whole by CloseReport.
 * The Print routines format the tables and the suspect marks for the screen, the file or both.
 */
#include "diagreport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diagnosis.h"
#include "fsimul.h"
#include "gatepaths.h"
#include "messages.h"
#include "mudel.h"
#include "outfile.h"
#include "vector.h"

std::string design, vext = "tst", sext = "spec", oext = "rep", tests, SSBDD, specSSBDD, outfile;
char SCREEN = 0, FVECT = 0, SNODS = 1, SGATS = 1;
std::vector<std::vector<char>> FaultyOuts;
std::vector<unsigned char> FfreeNodes;
std::vector<unsigned char> FaultyGates;
char Printable = 0;
uint32_t DesignNodes = 0;

namespace {

void Usage(bool locate) {
  if (locate)
    TextOut(
        "\n\nUsage: faultloc [options] <design>\n\n"
        "\t<design>\tdesign name without .agm extension"
        "\noptions:"
        "\n\t-f            \tshow failing outputs (default: no) "
        "\n\t-n            \tdo not show suspected nodes (default: show) "
        "\n\t-g            \tdo not show suspected gates (default: show)"
        "\n\t-v <extension>\textension of the file with input vectors (default: tst)"
        "\n\t-s <extension>\tspecification model file extension (default: spec)"
        "\n\t-o <extension>\toutput file extension (default: rep)"
        "\n\t-scr          \tprint everything on the screen only");
  else
    TextOut(
        "\n\nUsage: verify [options] <design>\n\n"
        "\t<design>\tdesign name without .agm extension"
        "\noptions:"
        "\n\t-v <extension>\textension of the file with input vectors (default: tst)"
        "\n\t-s <extension>\tspecification model file extension (default: spec)"
        "\n\t-o <extension>\toutput file extension (default: rep)"
        "\n\t-scr          \tprint everything on the screen only");
}

// The input names and the output names of the model in memory.
std::vector<std::string> Ports() {
  // Inputs are the first InpCount variables and outputs the last OutCount. ReadSpecification
  // builds this list before and after loading the specification, so a renamed or reordered port
  // counts as a difference.
  std::vector<std::string> names(VarNames.begin(), VarNames.begin() + InpCount);
  names.push_back("");  // keeps "a" + "" apart from "" + "a" in the comparison
  names.insert(names.end(), VarNames.end() - OutCount, VarNames.end());
  return names;
}

// With a null file, mode 1 prints nothing at all and mode 2 prints to the screen only.
void Emit(FILE* file, int mode, const std::string& text) {
  if (mode != 1) TextOut(text);
  if (mode != 0 && file != nullptr) fputs(text.c_str(), file);
}

// Pads to four characters so the columns line up: 7 gives "  07", 42 gives "  42" and 123 gives "
// 123". From 1000 on there is no padding.
std::string PatternNumber(uint32_t i) {
  if (i < 10) return Format("  0%u", i);
  if (i < 100) return Format("  %u", i);
  if (i < 1000) return Format(" %u", i);
  return Format("%u", i);
}

// Entries marked 'X' are skipped, so the marks must already be printable (MakePrintable). Names
// needs at least marks.size() entries. Seven shown entries make a line of five, a line of two and
// then a blank line.
void PrintMarked(FILE* file, int mode, const std::vector<unsigned char>& marks,
                 const std::vector<std::string>& names) {
  std::string text;
  int on_line = 0;
  for (size_t k = 0; k < marks.size(); ++k) {
    if (marks[k] == 'X') continue;
    text += names[k] + " [" + static_cast<char>(marks[k]) + "];  ";
    if (++on_line == 5) {
      text += "\n";
      on_line = 0;
    }
  }
  if (on_line > 0) text += "\n";
  text += "\n";
  Emit(file, mode, text);
}

}  // namespace

// The last argument is always the design and the switches sit between. For example, "verify -v pat
// adder" reads adder.agm, adder.pat and adder.spec and writes to adder.rep.
void TestInput(int argc, char** argv, bool locate) {
  if (argc < 2) {
    Usage(locate);
    Error("", -1);
  }
  for (int i = 1; i < argc - 1; ++i) {
    const char* w = argv[i];
    // Without locate, -f, -n and -g fall through to "Bad switch".
    if (locate && strcmp(w, "-f") == 0) {
      FVECT = 1;
    } else if (locate && strcmp(w, "-n") == 0) {
      SNODS = 0;
    } else if (locate && strcmp(w, "-g") == 0) {
      SGATS = 0;
    } else if (strcmp(w, "-scr") == 0) {
      SCREEN = 1;
    } else if (strcmp(w, "-v") == 0) {
      vext = argv[++i];
    } else if (strcmp(w, "-s") == 0) {
      sext = argv[++i];
    } else if (strcmp(w, "-o") == 0) {
      oext = argv[++i];
    } else {
      Error("Bad switch", -1);
    }
  }
  design = argv[argc - 1];
  tests = design + "." + vext;
  SSBDD = design + ".agm";
  specSSBDD = design + "." + sext;
  outfile = design + "." + oext;
}

// read_vec comes after read_ag because the pattern rows are sized by the model in memory. NodCount
// is saved because ReadSpecification replaces it.
void ReadDesign(const char* program) {
  BeginProcessing("\nReading original design");
  verbose_mode = 1;
  read_ag(SSBDD);
  verbose_mode = 0;
  EndProcessing();
  RefuseDelayedVariables(SSBDD, program);
  read_vec(tests);
  DesignNodes = NodCount;
  init_fsimul();
  // The compact table: the plain one grows with outputs x patterns x nodes.
  out_fsimul_compact = 1;
  init_out_fsimul();
  out_fsimul();
}

// The ports are taken before free_ag, while the design's names still exist.
void ReadSpecification(const char* program) {
  BeginProcessing("\nReading specification file");
  verbose_mode = 1;
  std::vector<std::string> ports = Ports();
  uint32_t inputs = InpCount;
  // The patterns' input columns carry over; the specification's own node
  // and variable counts differ from the design's.
  std::vector<std::vector<unsigned char>> rows(vcount);
  // The input columns are copied out now because free_vec releases vects.
  for (uint32_t j = 0; j < vcount; ++j) rows[j].assign(vects[j].begin(), vects[j].begin() + InpCount);
  uint32_t count = vcount;
  free_fsimul();
  free_vec();
  free_ag();
  read_ag(specSSBDD);
  if (InpCount != inputs || Ports() != ports) {
    verbose_mode = 0;
    Errors(specSSBDD, "The specification's inputs or outputs differ from the design's", -1);
  }
  RefuseDelayedVariables(specSSBDD, program);
  // alloc_vec sizes the rows by vcount, so the saved count is restored before the call.
  vcount = count;
  alloc_vec();
  std::vector<std::vector<char>>().swap(ftable);  // no fault simulation on the specification
  for (uint32_t j = 0; j < vcount; ++j) std::copy(rows[j].begin(), rows[j].end(), vects[j].begin());
  rows.clear();
  // Fills the specification's output columns of vects, which CompareOutputs reads.
  simul();
  verbose_mode = 0;
  EndProcessing();
}

// Outputs are the last OutCount variables. A nonzero specification byte reads as '1' against the
// characters in etalon_outputs. Three outputs over four patterns give at most 12 failing pairs.
uint64_t CompareOutputs() {
  FaultyOuts.assign(vcount, std::vector<char>(OutCount + 1, 0));
  uint64_t failing = 0;
  uint32_t first = VarCount - OutCount;
  for (uint32_t v = 0; v < vcount; ++v) {
    for (uint32_t o = 0; o < OutCount; ++o) {
      char spec = vects[v][first + o] ? '1' : '0';
      FaultyOuts[v][o] = etalon_outputs[v][o] != spec ? 1 : 0;
      failing += static_cast<uint64_t>(FaultyOuts[v][o]);
    }
  }
  return failing;
}

namespace {
// Shared by OpenReport and CloseReport, so only one report step can be open at a time.
int reportFd = -1;      // the report, open for appending
char* stepText = nullptr;  // the step, gathered in memory until it is whole
size_t stepSize = 0;

// Writes all n bytes, going on after a short write; false on an error.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
}  // namespace

FILE* OpenReport() {
  // O_APPEND puts each write at the current end of the report. The descriptor stays open until
  // CloseReport.
  reportFd = open(outfile.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (reportFd < 0) Error("Can't open output file", -1);
  // The stream grows stepText in memory. Its buffer and size are final only after the stream is
  // closed.
  FILE* step = open_memstream(&stepText, &stepSize);
  if (step == nullptr) Error("Out of memory", -1);
  return step;
}

void CloseReport(FILE* step) {
  // Closing the memory stream fixes stepText and stepSize, so it must happen before anything is
  // written.
  if (fclose(step) != 0) Error("Out of memory", -1);
  bool ok;
  {
    // No signal comes between the first byte of the step and the last, and
    // a step that could not be written whole is cut off again, so the
    // report holds its earlier text and either all of the step or none.
    EndingSignalsHeld held;
    struct stat st;
    // If fstat fails, start is -1 and a failed write is not cut back.
    const off_t start = fstat(reportFd, &st) == 0 ? st.st_size : -1;
    ok = WriteAll(reportFd, stepText, stepSize);
    if (!ok && start >= 0) {
      bool cut = ftruncate(reportFd, start) == 0;
      (void)cut;  // the error below reports the failure either way
    }
    // A failed close also fails the step.
    ok = close(reportFd) == 0 && ok;
    reportFd = -1;
  }
  free(stepText);
  stepText = nullptr;
  if (!ok) Errors(outfile, "Can't write output file", -1);
}

// Printable guards against a second pass, which would mask the marks again. Gate code 3 becomes
// 'D' (both values) and 0 becomes 'X' (not shown). Node code 1 means stuck-at-1 is ruled out, so
// '0' is the remaining suspect. Node code 0 becomes 'D' and 3 becomes 'X'.
void MakePrintable() {
  if (Printable) return;
  static const unsigned char gate_marks[] = {'X', '1', '0', 'D'};
  static const unsigned char node_marks[] = {'D', '0', '1', 'X'};
  for (unsigned char& g : FaultyGates) g = gate_marks[g & 3];
  for (unsigned char& n : FfreeNodes) n = node_marks[n & 3];
  Printable = 1;
}

void PrintVects(FILE* file, int mode) {
  std::string text = "\nTable of input patterns\nVector";
  // One tab for every two inputs puts the "Inputs" heading roughly over the middle of the columns.
  for (uint32_t i = 0; i < InpCount / 2; ++i) text += "\t";
  text += "  Inputs\n  N   ";
  for (uint32_t i = 0; i < InpCount; ++i) text += "\t" + VarNames[i];
  text += "\n";
  Emit(file, mode, text);
  for (uint32_t j = 0; j < vcount; ++j) {
    text = PatternNumber(j + 1);
    for (uint32_t i = 0; i < InpCount; ++i) {
      unsigned char v = vects[j][i];
      text += "\t ";
      // A byte that is neither 0 nor 1 prints as 'x'.
      text += v == 0 ? '0' : v == 1 ? '1' : 'x';
    }
    text += "\n";
    Emit(file, mode, text);
  }
  Emit(file, mode, "\n");
}

// FaultyOuts must already hold vcount rows, so CompareOutputs or the locator must run first.
void PrintDetect(FILE* file, int mode) {
  std::string text = "\nTable for error detection by test patterns\nVector";
  for (uint32_t i = 0; i < OutCount / 2; ++i) text += "\t";
  text += "  Outputs\n  N   ";
  for (uint32_t o = 0; o < OutCount; ++o) text += "\t" + VarNames[VarCount - OutCount + o];
  text += "\n";
  Emit(file, mode, text);
  for (uint32_t j = 0; j < vcount; ++j) {
    text = PatternNumber(j + 1);
    for (uint32_t o = 0; o < OutCount; ++o) text += FaultyOuts[j][o] ? "\tError" : "\t OK";
    text += "\n";
    Emit(file, mode, text);
  }
  Emit(file, mode, "\n");
}

// Node names come from the model in memory. faultloc reloads the design first, so the names match
// FfreeNodes.
void PrintNodes(FILE* file, int mode) {
  MakePrintable();
  Emit(file, mode, "\nSuspected faulty nodes:\nFormat: node name [suspected value]; ...\n");
  PrintMarked(file, mode, FfreeNodes, NodNames);
}

void PrintGates(FILE* file, int mode) {
  MakePrintable();
  Emit(file, mode, "\nSuspected faulty gates:\nFormat: gate name [suspected value]; ...\n");
  std::vector<std::string> names;
  names.reserve(GateType.size());
  // Names follow GateType order, so mark k belongs to gate k.
  for (const GateEntry& g : GateType) names.push_back(g.name);
  PrintMarked(file, mode, FaultyGates, names);
}
