// bistan: BIST signature analyser.  Emulates a generator and an analyser
// register (BILBO) or one register that is both (CSTP) on a design, measures
// the fault coverage of the test, optionally analyses signature aliasing and
// shortens the test, over one or several runs, and saves the best run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "emulation.h"
#include "infile.h"
#include "marks.h"
#include "messages.h"
#include "mudel.h"
#include "outfile.h"
#include "register.h"
#include "scanner.h"
#include "vector.h"

#ifndef SERIAL_ALIASING
// Default for the value copied into aliasing_serial at the start of bistan_main; a build can
// predefine SERIAL_ALIASING to change it.
#define SERIAL_ALIASING 0
#endif

namespace {

// Option names for scan_input, ended by nullptr; the i-th name pairs with act[i], so both tables
// must keep the same order and the same count of 20.
const char* const keys[] = {"-rand",     "-glen", "-alen",   "-simul",    "-gpoly",  "-ginit",    "-apoly",
                            "-ainit",    "-count", "-lsb",   "-screen",   "-optimize", "-aliasing", "-run",
                            "-oext",     "-generate", "-modular", "-step", "-usetst",  "-sigfile", nullptr};
// A 1 marks an option that takes a parameter (-glen, -count, -usetst...), a 0 a bare flag (-rand,
// -lsb, -generate...).
const int act[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1};

std::string simulator = "bilbo";
uint32_t original_vcount = 0;
// Number of runs: stays 1 unless -rand and -run are both given without -generate.
int r_length = 1;
// Bits for strings given on the command line in random mode: 1 ginit, 2 gpoly, 4 ainit, 8 apoly;
// strings with a set bit are kept for every run, the others are drawn again after each run.
unsigned const_flgs = 0;
// 0 means no test shortening; 1 or 2 is passed to run_optimizer.
int optimize_level = 0;
std::string ag_file, design;
// Records of all runs, kept by InsertRecord; a run whose record becomes the head is treated as the
// best so far.
LIST* rootsik = nullptr;

void USAGE(const char* pname) {
  fprintf(stderr,
          "Signature analyzer ver%s\nUsage %s <options> <AGM file>\n\nOptions:\n\n\t-rand [-glen][-alen]\n\t-rand\t\t\t: "
          "generate random vectors\n\t\t-glen <num>\t: length of generator polynome (-rand only)\n\t\t-alen <num>\t: "
          "length of analyzer polynome (-rand only)\n\t-gpoly <poly>\t\t: generator feedback polynome\n\t-ginit "
          "<poly>\t\t: generator initial state\n\t-apoly <poly>\t\t: analyzer feedback polynome\n\t-ainit "
          "<poly>\t\t: analyzer initial state\n\t[-lsb]\t\t\t: least significant bit flag, for LFSR\n\t\t\t(default - "
          "msb)\n\t[-count <num>]\t\t: test length\n\t[-screen]\t\t: write output to screen (not used)\n\t\t\t(default - "
          "no screen)\n\t[-simul <simul>]\t: simulator selector - bilbo | cstp\n\t\t\twhen cstp selected, analyzer "
          "polynomes are not used\n\t\t\t(default - bilbo)\n\t[-optimize <level>]\t\t: optimize test length (default - "
          "don't)\n\t\t\t1 - single run optimization\n\t\t\t2 - double pass optimization (tries harder)\n\t[-aliasing]\t\t: "
          "fault analysis with signatures\n\t\t\t(default - no)\n\t[-run <num>]\t\t: run bist <num> times\n\t\t\t"
          "(meaningful in -rand mode)\n\t[-oext <extension>]\t: output file with given extension\n\t\t\t(default "
          "'.tst')\n\t[-generate]\t\t: generate test patterns only, don't\n\t\t\tperform any simulation\n\t[-modular]\t\t"
          ": use modular LFSR instead of standard\n\t[-step <num>]\t\t: make <num> empty LFSR cycles\n\t\t\tbefore each "
          "test vector is generated and applied\n\t[-usetst <tstfile>]\t: use LFSR settings read from <tstfile>\n\t"
          "[-sigfile <filename>]\t: write signatures into this <filename>\nParameters in '[]'-s may be omitted, AGM file "
          "name must be the last one\n",
          "1.0", pname);
}

// Returns the part after the last '/', e.g. "dir/x.agm" gives "x.agm"; a path without '/' comes
// back whole.
const char* BaseName(const char* path) {
  const char* s = strrchr(path, '/');
  return s ? s + 1 : path;
}

// Returns -1 so a caller can report and fail in one statement.
int Complain(const char* text) {
  fputs(text, stderr);
  return -1;
}

// Precondition: args[k] is set, since it is dereferenced unchecked.
std::string& Val(int k) { return *args[k]; }

// A given register string pair: both checked, equal lengths.
int CheckPair(int poly, int init, const char* polyName, const char* initName, const char* lengthMsg) {
  check(Val(poly), static_cast<int>(Val(poly).size()), polyName);
  check(Val(init), static_cast<int>(Val(init).size()), initName);
  // Only the length mismatch makes this return -1.
  if (Val(poly).size() != Val(init).size()) return Complain(lengthMsg);
  return 0;
}

// Checks the string only when the option was given; always returns 0.
int CheckGiven(int k, const char* name) {
  if (args[k]) check(Val(k), static_cast<int>(Val(k).size()), name);
  return 0;
}

// Parses and checks the command line into the file's globals and the shared args; returns -1 on
// any rejected input, 0 when the AGM name is known.
int test_input(int argc, char** argv) {
  end = 0;
  screen = 0;
  vcount = 1000;
  // next is the index of the first argument scan_input left unread; a negative value means a parse
  // error.
  int next = scan_input(argc, argv, act, keys, args, ARGS, "\nError : argument '%s' also needs a parameter!\n");
  if (next < 0) return -1;
  if (args[GINIT]) TextOut(Format("BIST: -ginit %s\n", Val(GINIT).c_str()));
  if (args[SIMUL]) {
    if (Val(SIMUL) != "cstp" && Val(SIMUL) != "bilbo") {
      fprintf(stderr, "Unknown simulator : %s\n", Val(SIMUL).c_str());
      return -1;
    }
    simulator = Val(SIMUL);
  } else {
    simulator = "bilbo";
  }
  // CSTP has no separate analyser, so generate-only mode always falls back to BILBO.
  if (args[GENERATE] && simulator == "cstp") {
    fprintf(stderr, "CSTP mode cannot be used with '%s', reverting to BILBO\n", "-generate");
    simulator = "bilbo";
  }
  if (args[ALIASING] && args[GENERATE]) {
    fprintf(stderr, "Aliasing disabled due '%s' option\n", "-generate");
    args[ALIASING].reset();
  }
  if (args[OPTIMIZE] && args[GENERATE]) {
    fprintf(stderr, "Optimization disabled due '%s' option\n", "-generate");
    args[OPTIMIZE].reset();
    args[ALIASING].reset();
  }
  optimize_level = 0;
  if (args[OPTIMIZE]) {
    if (Val(OPTIMIZE) != "1" && Val(OPTIMIZE) != "2") return Complain("Bad value for '-optimize'\n");
    // Turns "1" or "2" into 1 or 2; any other text was rejected above.
    optimize_level = Val(OPTIMIZE)[0] - '0';
  }
  if (args[COUNT]) {
    int n;
    if (!NumberValue(Val(COUNT), n)) return Complain("-count must have numerical value!\n");
    vcount = static_cast<uint32_t>(n);
  }
  stepping = 1;
  if (args[STEP]) {
    if (simulator == "cstp") return Complain("-step cant be used in CSTP mode!\n");
    int n;
    // Zero or negative step counts are refused: at least one LFSR cycle per vector.
    if (!NumberValue(Val(STEP), n) || n < 1) return Complain("-step must have numerical value, range [1...N]!\n");
    stepping = n;
  }
  if (args[READTST] && !readTST(Val(READTST), args)) Errors(Val(READTST), "Can't open file", -1);
  // readTST is given args, so the value printed here can differ from the one printed before
  // -usetst was read.
  if (args[GINIT]) TextOut(Format("BIST: -ginit %s\n", Val(GINIT).c_str()));
  bool bilbo = simulator == "bilbo";
  r_length = 1;
  if (args[RAND]) {
    int gl, al = 0;
    if (!args[GLEN]) return Complain("You have specified random generation, but omitted -glen or it's value!\n");
    if (!NumberValue(Val(GLEN), gl)) return Complain("-glen must have numerical value!\n");
    // Seeding from the process id plus clock() makes separate invocations draw different
    // registers.
    srand48(static_cast<long>(getpid()) + static_cast<long>(clock()));
    const_flgs = 0;
    // A given string sets its bit in const_flgs; a missing one is drawn with the length from
    // -glen.
    if (args[GPOLY]) const_flgs |= 2; else args[GPOLY] = GenRandVect(gl);
    if (args[GINIT]) const_flgs |= 1; else args[GINIT] = GenRandVect(gl);
    if (bilbo) {
      if (!args[ALEN]) return Complain("You must specify -alen too!\n");
      if (!NumberValue(Val(ALEN), al)) return Complain("-alen must have numerical value!\n");
      if (args[AINIT]) const_flgs |= 4; else args[AINIT] = GenRandVect(al);
      if (args[APOLY]) const_flgs |= 8; else args[APOLY] = GenRandVect(al);
    }
    if (args[RUN]) {
      int n;
      if (!NumberValue(Val(RUN), n)) {
        fprintf(stderr, "'%s' must have numerical value!\n", "-run");
        return -1;
      }
      if (args[GENERATE])
        fprintf(stderr, "using '%s' together with '%s' is pointless (no simulation!)\n", "-generate", "-run");
      else
        r_length = n;
    }
    // Given strings are held to the fixed mode's rules; a drawn one fits its
    // partner only when both have the same length.
    CheckGiven(GPOLY, "gpoly vector");
    CheckGiven(GINIT, "ginit vector");
    // E.g. -glen 8 with a 6-character -gpoly and no -ginit: ginit is drawn 8 long and the pair is
    // refused here.
    if (Val(GPOLY).size() != Val(GINIT).size()) return Complain("gpoly and ginit must be the same length!\n");
    if (bilbo) {
      CheckGiven(APOLY, "apoly vector");
      CheckGiven(AINIT, "ainit vector");
      if (Val(APOLY).size() != Val(AINIT).size()) return Complain("apoly and ainit must be the same length!\n");
    }
  } else {
    if (args[RUN]) fprintf(stderr, "Warning - '%s' option has no effect without '%s'\n", "-run", "-rand");
    // Without -rand nothing is drawn, so both generator strings must be given.
    if (!args[GPOLY] || !args[GINIT])
      return Complain("Generator polynome(s) must be specified or turn on random generation!\n");
    if (CheckPair(GPOLY, GINIT, "gpoly vector", "ginit vector", "gpoly and ginit must be the same length!\n") < 0)
      return -1;
    if (bilbo) {
      if (!args[APOLY] || !args[AINIT]) return Complain("Analyzer polynome(s) must be specified!\n");
      if (CheckPair(APOLY, AINIT, "apoly vector", "ainit vector", "apoly and ainit must be the same length!\n") < 0)
        return -1;
    }
  }
  if (args[RUN] && !args[RAND]) fputs("Warning! -run has no meaning without random mode\n", stderr);
  screen = args[SCREEN] ? 1 : 0;
  // end selects LSB instead of MSB for the LFSR.
  end = args[LSB] ? 1 : 0;
  setLFSRType(args[MODULAR] ? 1 : 0);
  // The AGM name must be the only argument left after the options, i.e. the last one.
  if (next != argc - 1) return Complain("Give me AG file name as last argument!\n");
  ag_file = argv[argc - 1];
  // "dir/x" becomes "dir/x.agm" and design becomes "x"; design is cut at the first ".agm" in the
  // base name.
  if (ag_file.find(".agm") == std::string::npos) ag_file += ".agm";
  design = BaseName(ag_file.c_str());
  design = design.substr(0, design.find(".agm"));
  TextOut(Format("Design : %s\n", design.c_str()));
  return 0;
}

// Exits with 255 after the message and usage text; never returns.
[[noreturn]] void TooShort(const char* text, char** argv) {
  TextOut(std::string(text) + "\n");
  USAGE(BaseName(argv[0]));
  exit(255);
}

// Declared ahead because RefuseClashes needs it before its definition.
std::string OutputName();

std::string RunListName() { return design + ".lst"; }

// The test file and the run list are put in place over earlier ones: neither
// may be a file the run reads, nor may the two share a name.  A test file
// that replaces the one -usetst read its settings from is the run's own road.
void RefuseClashes() {
  if (args[OEXT]) {
    RefuseOutputOverInput("-oext", OutputName(), {ag_file});
    if (SameFile(OutputName(), RunListName())) Errors("-oext", "Output file is the run list", -1);
  }
  if (args[READTST]) RefuseOutputOverInput("-usetst", RunListName(), {Val(READTST)});
}

void init_session(char** argv) {
  // mode 0 is BILBO, 1 is CSTP; it must be set before RefuseClashes, since OutputName picks its
  // extension from mode.
  mode = simulator == "cstp" ? 1 : 0;
  RefuseClashes();
  read_ag(ag_file);
  CheckTestSize(vcount, 2 * (Val(GPOLY).size() + (args[APOLY] ? Val(APOLY).size() : 0)));
  alloc_vec();
  original_vcount = vcount;
  if (mode == 0) {
    alen = static_cast<int>(Val(APOLY).size());
    // Each output needs an analyser bit; in CSTP the one register feeds inputs and takes outputs,
    // so it must cover both counts.
    if (alen < static_cast<int>(OutCount)) TooShort("Analyser register too short!", argv);
  }
  glen = static_cast<int>(Val(GPOLY).size());
  if (glen < static_cast<int>(InpCount) || (mode == 1 && glen < static_cast<int>(OutCount)))
    TooShort("Generator register too short!", argv);
  // The reference signature is as long as the register that compacts the responses: alen in BILBO,
  // glen in CSTP.
  etalon.assign(static_cast<size_t>(mode == 0 ? alen : glen), '0');
  my_faults.assign(NodCount, 'X');
  // One state before each vector plus the final one: vcount 1000 gives 1001 rows of glen '0's, and
  // row vcount is read as the final state in OneRun.
  g_state.assign(static_cast<size_t>(vcount) + 1, std::string(static_cast<size_t>(glen), '0'));
  if (mode == 0) a_state.assign(static_cast<size_t>(vcount) + 1, std::string(static_cast<size_t>(alen), '0'));
}

// The test data as the emulation left it, put back after the optimiser
// shortened or shifted it.
struct BIST {
  uint32_t vcount = 0;
  PatternRows vects;
  MarkTable ftable;
  std::vector<std::string> g_state, a_state;
  std::string g_poly, a_poly, g_init, a_init;
};

void tstBackup(BIST& b) {
  b.vcount = vcount;
  b.vects = vects;
  b.ftable = ftable;
  b.g_state = g_state;
  b.a_state = a_state;
  b.g_poly = gener_poly;
  b.a_poly = analyser_poly;
  b.g_init = gener_init;
  b.a_init = analyser_init;
}

// Swaps rather than copies, so the backup is left holding the optimiser's data and must not be
// restored twice.
void restoreTST(BIST& b) {
  vcount = b.vcount;
  vects.swap(b.vects);
  ftable.swap(b.ftable);
  g_state.swap(b.g_state);
  a_state.swap(b.a_state);
  gener_poly = b.g_poly;
  analyser_poly = b.a_poly;
  gener_init = b.g_init;
  analyser_init = b.a_init;
}

// E.g. design "x": no -oext gives "x.bil" or "x.cst"; -oext "tst" or ".tst" gives "x.tst" (a
// leading dot is not doubled); "a.b" gives "x.a.b".
std::string OutputName() {
  if (!args[OEXT]) return design + (mode == 0 ? ".bil" : ".cst");
  const std::string& ext = Val(OEXT);
  size_t dot = ext.rfind('.');
  return design + (dot == 0 ? "" : ".") + ext;
}

// The best run's test file, written when the run became the best and kept
// in its temporary until the run list is written: the two are put in place
// together, so a run leaves both files as they were or both new.  Never
// destroyed at the end: a fatal error exits through the handler that removes
// unfinished temporaries, whose bookkeeping a static object would outlive.
OutFile* best_file = nullptr;
std::string best_name;

// A new best run: its test file replaces the temporary of the earlier best.
void WriteBestTest(const std::string& name, int layout) {
  BeginProcessing("Writing test patterns file " + name);
  // Must come before the new file is opened so that only one temporary best file exists at a time.
  delete best_file;  // removes the earlier best's temporary
  best_file = new OutFile;
  best_name = name;
  OpenOutput(*best_file, name);
  write_vec(best_file->fp(), layout);
  EndProcessing();
}

// The run list, then both files put in place.
void CommitResults() {
  const std::string name = RunListName();
  OutFile out;
  OpenOutput(out, name);
  // Runs are numbered from 1 in list order, so #1 is the head record.
  int k = 1;
  for (LIST* r = rootsik; r; r = r->next, ++k) {
    fprintf(out.fp(), "#%d\nvects: %ld\ncoverage = %f\n", k, r->count, r->coverage);
    if (args[ALIASING]) fprintf(out.fp(), "aliasing coverage = %f\n", r->coverage1);
    fprintf(out.fp(), "-gpoly %s -ginit %s", r->gpoly.c_str(), r->ginit.c_str());
    if (mode == 0) fprintf(out.fp(), " -apoly %s -ainit %s", r->apoly.c_str(), r->ainit.c_str());
    fputc('\n', out.fp());
  }
  std::vector<PendingOutput> results;
  // The test file is committed only if some run wrote one; the run list always is.
  if (best_file) results.push_back({best_file, best_name});
  results.push_back({&out, name});
  CommitTogether(results);
}

void OneRun(const RunStyle& style) {
  // Each run starts from the current args strings, which bistan_main may have redrawn, and from
  // all faults marked 'X'.
  g_state[0] = Val(GINIT);
  std::fill(my_faults.begin(), my_faults.end(), 'X');
  std::fill(faults.begin(), faults.end(), 'X');
  if (mode == 0) a_state[0] = Val(AINIT);
  if (mode == 0)
    bilbo_main(style);
  else
    cstp_main(style);
  // The backup is filled only when optimizing, since only the optimizer changes the emulated data.
  BIST backup;
  if (optimize_level) {
    TextOut("\nOptimizing test length...\n");
    tstBackup(backup);
    // run_optimizer returns the shortened vector count; later reads of g_state[vcount] and
    // a_state[vcount] use it.
    vcount = run_optimizer(optimize_level);
  }
  if (mode == 0) {
    gener_init = g_state[0];
    analyser_init = a_state[0];
    // In generate-only mode no simulation took place, so the analyser's final state is not taken.
    if (!args[GENERATE]) analyser_state = a_state[vcount];
  } else {
    analyser_init = g_state[0];
    // The saved initial state is the one of the first kept pattern.
    cstp_init = g_state[0];
    analyser_state = g_state[vcount];
  }
  // The final analyser state becomes the reference signature for the aliasing analysis below.
  if (!args[GENERATE]) etalon = analyser_state;
  std::string report = Format("\nTest vectors : %d\nFaults :\n", static_cast<int>(vcount));
  report.append(faults.data(), NodCount);
  report += Format("\n (%f%%)\n", coverage_f(faults.data(), NodCount));
  TextOut(report);
  if (args[ALIASING]) do_aliasing(style);
  fflush(stdout);
  LIST* uus = CreateRecord();
  uus->gpoly = Val(GPOLY);
  uus->ginit = g_state[0];
  if (mode == 0) {
    uus->apoly = Val(APOLY);
    uus->ainit = a_state[0];
  }
  uus->count = static_cast<long>(vcount);
  uus->coverage = coverage_f(faults.data(), NodCount);
  // Aliasing coverage comes from my_faults, which do_aliasing fills; it is recorded only with
  // -aliasing.
  if (args[ALIASING]) uus->coverage1 = coverage_f(my_faults.data(), NodCount);
  rootsik = InsertRecord(rootsik, uus);
  // Head of the list means this run is the best so far, so its test file replaces the earlier
  // best.
  if (rootsik == uus) {
    std::string name = OutputName();
    if (!args[GENERATE]) {
      // Layout 4 is used for BILBO, 3 for CSTP and 7 for generate-only output; write_vec receives
      // it unchanged.
      WriteBestTest(name, mode == 0 ? 4 : 3);
    } else {
      TextOut(Format("BILBO setup:\n-gpoly=%s -ginit=%s -apoly=%s -ainit=%s\n", Val(GPOLY).c_str(),
                     Val(GINIT).c_str(), Val(APOLY).c_str(), Val(AINIT).c_str()));
      WriteBestTest(name, 7);
    }
  }
  // Puts back the emulation's data after the record and test file were taken from the optimized
  // one.
  if (optimize_level) restoreTST(backup);
}

int bistan_main(int argc, char** argv) {
  SetBistVariant(true);
  aliasing_serial = SERIAL_ALIASING;
  // Fewer than two arguments or any rejected option prints usage and exits with 255.
  if (argc < 2 || test_input(argc, argv) == -1) {
    USAGE(argv[0]);
    return 255;
  }
  // Order matters: options, then design and buffers, then the runs, then one commit of both output
  // files.
  init_session(argv);
  StartTimer();
  RunStyle style;
  for (int run = 0; run < r_length; ++run) {
    OneRun(style);
    if (args[RAND]) {
      // Strings not given on the command line are drawn again for the next run; the draw after the
      // last run is not used.
      if (!(const_flgs & 2)) args[GPOLY] = GenRandVect(glen);
      if (!(const_flgs & 1)) args[GINIT] = GenRandVect(glen);
      if (mode == 0) {
        if (!(const_flgs & 8)) args[APOLY] = GenRandVect(alen);
        if (!(const_flgs & 4)) args[AINIT] = GenRandVect(alen);
      }
    }
  }
  EndTimer();
  CommitResults();
  FreeRecords(rootsik);
  free_ag();
  free_vec();
  return 0;
}

}  // namespace

// bistan_main runs inside RunProgram, which receives its return value as the exit status.
int main(int argc, char** argv) { return RunProgram(bistan_main, argc, argv); }
