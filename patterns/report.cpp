// report: text reports over a design's model and test file, on the terminal
// or into a report file that is then shown.
#include <cstdio>
#include <cstring>
#include <string>

#include "infile.h"
#include "messages.h"
#include "mudel.h"
#include "outfile.h"
#include "reporter.h"
#include "textnum.h"
#include "vector.h"

namespace {

// Section values index both requests and section_words, and SECTIONS counts them, so a new section
// needs its word at the same place in section_words and a handler in WriteSections.
enum Section { COVERAGE, PATTERNS, TESTED, NOT_TESTED, UNTESTABLE, SIGNALS, PORTS, TABLE, PROGRESS, SECTIONS };

const char* const section_words[SECTIONS] = {"-coverage", "-patterns", "-tested", "-not_tested", "-untestable",
                                             "-signals",  "-ports",    "-table",  "-progress"};

// Extension of the patterns file read after the design name; -extension pat makes it ".pat".
std::string extension = ".tst";
std::string report_file;
// Holds the -block instance with ">" appended ("-block u1" gives "u1>"); it is passed to
// ReportTested and ReportNotTested only.
std::string block;
const char* cycle_text = nullptr;
ReportRange range;
// Nonzero for each section whose word was given; at namespace scope it starts all zero, and a
// repeated word just sets it again.
int requests[SECTIONS];

[[noreturn]] void usage() {
  Error("Usage: report [options] <design>\nOptions:\n"
        "-file <ReportFile>          Report is written in a file ReportFile.\n"
        "-coverage                   Shows the fault coverage data.\n"
        "-patterns                   Shows the number of test patterns.\n"
        "-tested                     Shows the list of tested faults.\n"
        "-not_tested                 Shows the list of not tested faults.\n"
        "-untestable                 Shows the list of untestable faults.\n"
        "-signals                    Shows model variable names and their values\n"
        "                            at every clock cycle.\n"
        "-ports                      Same as previous but includes I/O ports only.\n"
        "-table                      Shows the fault table information.\n"
        "-cycle <t>                  Displays data for clock cycle t.\n"
        "                            Use with -table, -ports or -signals option only.\n"
        "-progress                   Shows achieved stuck-at fault coverages\n"
        "                            after each pattern.\n"
        "-block <Instance>           Considers only nodes associated with\n"
        "                            subinstance Instance in a hierarchical design.\n"
        "-extension <FileExtension>  File extension of input patterns file.\n"
        "                            Default is \"tst\".\n",
        -1);
}

// Every argument before the last one, the design name, is read as an option.
void ParseReportOptions(int argc, char** argv) {
  for (int i = 1; i < argc - 1; ++i) {
    const char* word = argv[i];
    bool known = false;
    for (int s = 0; s < SECTIONS; ++s)
      if (strcmp(word, section_words[s]) == 0) requests[s] = known = true;
    if (known) continue;
    // A value option takes the next argument, whatever it is.
    bool value_option = strcmp(word, "-file") == 0 || strcmp(word, "-cycle") == 0 || strcmp(word, "-block") == 0 ||
                        strcmp(word, "-extension") == 0;
    if (!value_option) Errors("Illegal option", word, -1);
    const char* value = argv[++i];
    if (strcmp(word, "-file") == 0) {
      report_file = value;
    } else if (strcmp(word, "-cycle") == 0) {
      // The cycle must lie in 0 .. 0xffffffff; range.one makes the cycle-based reports show this
      // one cycle, and the text is kept for the error raised once the pattern count is known.
      range.cycle = static_cast<uint32_t>(NumberOption(value, 0, 0xffffffffLL));
      range.one = true;
      cycle_text = value;
    } else if (strcmp(word, "-block") == 0) {
      block = std::string(value) + ">";
    } else {
      extension = std::string(".") + value;
    }
  }
  bool any = false;
  for (int s = 0; s < SECTIONS; ++s) any = any || requests[s];
  // Value options alone request nothing, so at least one section word is required.
  if (!any) Error("No activity specified", -1);
}

// A status report needs FAULT_VECTOR and a table report needs FAULT_TABLE; if either is missing,
// the run stops with the patterns file named.
void NeedFaults(const std::string& patterns_file, bool status, bool table) {
  if ((status && !FAULT_VECTOR) || (table && !FAULT_TABLE))
    Errors(patterns_file, "file contains no fault simulation data", -1);
}

// Sections come out in this fixed order, whatever order their words were given in.
void WriteSections(FILE* out, const std::string& design, const std::string& patterns_file) {
  if (requests[COVERAGE]) NeedFaults(patterns_file, true, false), ReportCoverage(out);
  if (requests[PATTERNS]) ReportPatterns(out);
  if (requests[TESTED]) NeedFaults(patterns_file, true, false), ReportTested(out, block);
  if (requests[NOT_TESTED]) NeedFaults(patterns_file, true, false), ReportNotTested(out, block);
  if (requests[UNTESTABLE]) ReportUntestable(out, design + ".red");
  if (requests[SIGNALS] || requests[PORTS]) {
    // The pattern rows are read once and shared when both -signals and -ports are given.
    std::vector<std::string> rows = ReadPatternRows(patterns_file, vcount);
    if (requests[SIGNALS]) ReportSignals(out, rows, range);
    if (requests[PORTS]) ReportPorts(out, rows, range);
  }
  if (requests[TABLE]) NeedFaults(patterns_file, false, true), ReportTable(out, range);
  // Progress needs both the fault status and the fault table.
  if (requests[PROGRESS]) NeedFaults(patterns_file, true, true), ReportProgress(out);
}

// Copies the finished report to the terminal; a line longer than 255 characters comes back from
// fgets in pieces, which are printed in order.
void ShowFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rt");
  if (f == nullptr) Errors(path, "Can't open file", -1);
  char buf[256];
  while (fgets(buf, sizeof buf, f)) TextOut(buf);
  fclose(f);
}

int report_main(int argc, char** argv) {
  TextOut("Generating Report\n");
  if (argc < 2) usage();
  ParseReportOptions(argc, argv);
  std::string design = argv[argc - 1];
  std::string patterns_file = design + extension;
  // The check runs only when writing to a file; the .red file counts only when -untestable will
  // read it.
  if (!report_file.empty()) {
    // The report must never replace one of the files it is made from.
    bool clash = SameFile(report_file, design + ".agm") || SameFile(report_file, patterns_file) ||
                 (requests[UNTESTABLE] && SameFile(report_file, design + ".red"));
    if (clash) Errors(report_file, "Report file is an input file", -1);
  }
  read_ag(design + ".agm");
  read_vec(patterns_file);
  // vcount is known only after read_vec, so the cycle is checked here: with 10 patterns, -cycle 9
  // is accepted and -cycle 10 refused.
  if (range.one && range.cycle >= vcount) Errors(cycle_text, "Cycle is not below the number of patterns", -1);
  if (report_file.empty()) {
    WriteSections(stdout, design, patterns_file);
    // Everything is flushed before returning, since terminal output has no file to commit.
    fflush(stdout);
    return 0;
  }
  OutFile out;
  OpenOutput(out, report_file);
  WriteSections(out.fp(), design, patterns_file);
  // The report is committed before ShowFile reopens it by name, so the text shown is the written
  // report.
  CommitOutput(out, report_file);
  ShowFile(report_file);
  return 0;
}

}  // namespace

// report_main runs under RunProgram, like patinsert_main.
int main(int argc, char** argv) { return RunProgram(report_main, argc, argv); }
