// The netlist: library file, instantiation of ports and cells, and nets.
#include "netlist.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "infile.h"
#include "messages.h"
#include "paths.h"
#include "parser.h"

// Builds a netlist from an EDIF design read through the parser: design ports, library cells,
// flipflop macros and patch cells become nodes, each holding rows that are numbered globally, and
// nets join those rows through fan-in lists and fan-out counts. The constructor loads the library
// text, indexes its cell records by lower-cased name and creates the output file. mkdesign then
// walks the design's constructs, creating nodes for instances and wiring nets, and commit writes
// every output as one set. Each node takes `first` from the running `rowcount`, so nodes stay
// sorted by first row, which getrida relies on. mkdesign creates `hash` before any instance or net
// is read, and a net can only name instances already read.
const char* const nammas[11] = {"from", "not",  "and",      "nand", "or",  "nor",
                                "inpt", "buff", "flipflop", "inpt", "buff"};

namespace {

// Works on a copy, so the caller's string keeps its case; every name lookup in this file goes
// through it, which is what makes names case-insensitive.
std::string lowered(std::string s) { return strlwr(s); }

// A folder is refused through stat before opening, and reading in binary keeps carriage returns in
// the text; `text` is assigned only on success.
bool read_file(const std::string& path, std::string& text) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

}  // namespace

netlist::netlist(parser& p) : prs(p) {
  // ISCAS89 input needs no cell library, so only the output file is opened then.
  if (!prs.read_iscas89) open_library();
  open_output();
}

void netlist::open_library() {
  BeginProcessing("Loading library file");
  if (!read_file(prs.lib_path, libtext)) {
    const char* env = getenv("EDIF_PARSER");
    // The second try looks under the folder named by EDIF_PARSER plus "/lib/"; without that
    // variable it repeats the same path, and the reported error names the second path.
    std::string second = env ? std::string(env) + "/lib/" + prs.lib_path : prs.lib_path;
    if (!read_file(second, libtext)) {
      prs.line = 0;
      prs.fail(7, second);
    }
  }
  // One pass over the library records where every cell starts, so that each
  // instance finds its cell without a scan of the whole file.
  bool mark = false;
  size_t at = 0;
  while (at < libtext.size()) {
    size_t eol = libtext.find('\n', at);
    if (eol == std::string::npos) eol = libtext.size();
    // A record starts with a quoted cell name of at most 255 characters whose closing quote must
    // lie on the same line.
    if (libtext[at] == '"') {
      size_t close = libtext.find('"', at + 1);
      if (close == std::string::npos || close > eol || close - at - 1 > 255) liberr();
      std::string name = libtext.substr(at + 1, close - at - 1);
      std::string rest = libtext.substr(close + 1, eol - close - 1);
      bool blank = rest.find_first_not_of(" \t\r") == std::string::npos;
      // A line holding only "FLIPFLOP" is a marker rather than a cell: it flags the next record as
      // a flipflop, and any other record clears the flag, so after `"FLIPFLOP"` and then `"DFF" 3`
      // only DFF is marked.
      if (name == "FLIPFLOP" && blank) {
        mark = true;
      } else {
        // The stored position lies just behind the closing quote, where the row count is read;
        // emplace keeps the first record when a name repeats.
        libindex.emplace(lowered(name), libentry{close + 1, mark});
        mark = false;
      }
    }
    at = eol + 1;
  }
  EndProcessing();
}

void netlist::open_output() {
  // The suffix is chosen in priority order: spec, then ISCAS89, then ISCAS85, else .agm.
  outname = desname + (prs.spec ? ".spec" : prs.iscas89 ? ".bench" : prs.iscas85 ? ".cir" : ".agm");
  if (SameFile(outname, prs.edif_path) || SameFile(outname, prs.lib_path))
    Errors(outname, "Output file would overwrite an input file", -1);
  // ISCAS89 output also writes a file named LineNames, which must not overwrite an input either.
  if (prs.iscas89 && (SameFile("LineNames", prs.edif_path) || SameFile("LineNames", prs.lib_path)))
    Errors("LineNames", "Output file would overwrite an input file", -1);
  // The files the model comes with are put in place at its side.
  const std::vector<std::string> inputs{prs.edif_path, prs.lib_path};
  if (prs.paths) {
    RefuseOutputOverInput("-paths", desname + ".pat", inputs);
    RefuseOutputOverInput("-paths", desname + ".gat", inputs);
  }
  if (prs.spec) RefuseOutputOverInput("-spec", desname + ".rep", inputs);
  BeginProcessing("Creating output file");
  if (!out.Open(outname)) {
    prs.line = 0;
    prs.fail(8, outname);
  }
  EndProcessing();
  if (prs.lib_cell) {
    if (prs.importer) Error("lib_cell option doesn't work under LINUX", -1);
    fputs("Enter target cell name: ", stdout);
    fflush(stdout);
    std::string name;
    // End of input yields an empty name, which the check below turns into an error; a trailing
    // carriage return is stripped first.
    if (!std::getline(std::cin, name)) name.clear();
    if (!name.empty() && name.back() == '\r') name.pop_back();
    // Without a name the cell could never be found in a library.
    if (name.find_first_not_of(" \t") == std::string::npos) Error("Target cell name expected", -1);
    if (name.size() > 131) Error("Target cell name longer than 131 characters", -1);
    // The name is written between double quotes and read back up to the next
    // one: a quote would cut it, a NUL or other control byte names no cell a
    // user could ask for.
    for (unsigned char c : name)
      if (c == '"' || c < 0x20 || c == 0x7f) Error("Target cell name holds a quote or a control character", -1);
    targetname = name;
  }
}

void netlist::commit() {
  // The model and every file that comes with it land as one set.
  std::vector<PendingOutput> outputs{{&out, outname}};
  // LineNames joins the set only when its file was opened.
  if (names.fp() != nullptr) outputs.push_back({&names, "LineNames"});
  PathOutputs(outputs);
  CommitTogether(outputs);
}

void netlist::liberr() {
  prs.line = 0;
  prs.fail(11, prs.lib_path);
}

// ---------------------------------------------------------------- library

bool netlist::gotogate(const std::string& name) {
  auto it = libindex.find(lowered(name));
  // Clearing isflipflop on a miss keeps an earlier cell's flag from carrying over.
  if (it == libindex.end()) {
    isflipflop = 0;
    return false;
  }
  libpos = it->second.pos;
  isflipflop = it->second.ff ? 1 : 0;
  return true;
}

int netlist::getnr() {
  while (libpos < libtext.size() && !isdigit(static_cast<unsigned char>(libtext[libpos]))) ++libpos;
  if (libpos >= libtext.size()) liberr();
  long v = 0;
  while (libpos < libtext.size() && isdigit(static_cast<unsigned char>(libtext[libpos]))) {
    v = v * 10 + (libtext[libpos++] - '0');
    if (v > 100000000L) liberr();
  }
  return static_cast<int>(v);
}

void netlist::getstring(std::string& buf) {
  // A word runs up to the next blank and must hold 1 to 255 characters.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (libpos < libtext.size() && blank(libtext[libpos])) ++libpos;
  buf.clear();
  while (libpos < libtext.size() && !blank(libtext[libpos])) buf += libtext[libpos++];
  if (buf.empty() || buf.size() > 255) liberr();
}

void netlist::waistln() {
  // Moves libpos to the start of the next line, or to the end of the text on the last line.
  size_t eol = libtext.find('\n', libpos);
  libpos = eol == std::string::npos ? libtext.size() : eol + 1;
}

// Row i of a cell of `count` rows; fan-ins become global row numbers.
void netlist::getline(node& n, int count, int& i) {
  auto r = std::make_unique<rida>();
  getnr();  // the written row number: rows are taken in file order
  getstring(r->name);
  std::string word;
  getstring(word);
  // Only the word's position in nammas decides the type, and the first match wins, so the code is
  // that of the word's first entry.
  int code = -1;
  for (int k = 0; k < 11; ++k)
    if (word == nammas[k]) {
      code = k;
      break;
    }
  if (code < 0 || code > T_FLIPFLOP) liberr();
  r->type = static_cast<unsigned char>(code);
  r->fanout = getnr();
  int fanins = getnr();
  // Fan-ins are capped at 127 per row.
  if (fanins > 127) liberr();
  // Rows that pass one signal on need exactly one input; gates at least one;
  // a cell input none.
  bool one = code == T_FROM || code == T_NOT || code == T_BUFF || code == T_FLIPFLOP;
  // Example: a "not" row with two fan-ins, an "inpt" row with one, or an "and" row with none is
  // refused.
  if ((one && fanins != 1) || (code == T_INPT && fanins != 0) || (code >= T_AND && code <= T_NOR && fanins < 1))
    liberr();
  for (int k = 0; k < fanins; ++k) {
    int f = getnr();
    // Fan-ins in the file are local to the cell, 0 to count-1; with first = 10, a fan-in of 2
    // becomes global row 12.
    if (f >= count) liberr();
    r->fanin.push_back(f + n.first);
  }
  waistln();
  n.rows.push_back(std::move(r));
  ++i;
}

// ---------------------------------------------------------------- netlist

void netlist::init() {
  nodes.clear();
  rowcount = 0;
  portcount = 0;
  portnames.clear();
  redirect.clear();
  order.clear();
  orderpos.clear();
  patchnodes.items.clear();
}

void netlist::push(node&& n) { nodes.push_back(std::move(n)); }

rida* netlist::getrida(int number, int* nodeindex) {
  // The highest valid row is one below the last node's first plus its row count; numbers outside
  // that range fail with code 15.
  if (nodes.empty() || number < 0 || number >= nodes.back().first + nodes.back().rowcount) {
    prs.line = 0;
    prs.fail(15, "");
  }
  // upper_bound finds the first node starting beyond `number` and the step back gives its owner:
  // with nodes starting at 0, 1 and 4, row 3 lands in the node at 1 with k = 2.
  auto it = std::upper_bound(nodes.begin(), nodes.end(), number,
                             [](int v, const node& n) { return v < n.first; });
  --it;
  int k = number - it->first;
  // Guards against a row number that falls inside no node's row range.
  if (k >= it->rowcount) {
    prs.line = 0;
    prs.fail(15, "");
  }
  if (nodeindex) *nodeindex = static_cast<int>(it - nodes.begin());
  return it->rows[k].get();
}

void netlist::pushport() {
  std::string name;
  // A negative size marks a scalar port; otherwise the name is an array of `size` elements.
  int size = prs._getnmdef(name);
  prs.note_name(name);
  // Clock ports are dropped with all their contents, so no node exists for them.
  if (prs.is_clock(name)) {
    prs.endconstruct();
    return;
  }
  std::string kw;
  int type = -1;
  for (;;) {
    // Constructs before "direction" are skipped; a port with no direction, or one neither input
    // nor output, fails with code 6.
    if (!prs.getkw(kw)) prs.fail(6, name);
    if (stricmp(kw, "direction") != 0) {
      prs.endconstruct();
      continue;
    }
    std::string dir;
    prs.getident(dir);
    prs.searchend();
    if (stricmp(dir, "input") == 0)
      type = T_INPUT;
    else if (stricmp(dir, "output") == 0)
      type = T_OUTPUT;
    else
      prs.fail(6, name);
    break;
  }
  while (prs.getkw(kw)) prs.endconstruct();
  int n = size < 0 ? 1 : size;
  // Elements are made from the highest index down, each named with "_", its index and a trailing
  // space: port d of size 2 gives "d_1 " and then "d_0 ", each a node of one row.
  for (int e = n - 1; e >= 0; --e) {
    node p;
    p.name = size < 0 ? name : name + "_" + std::to_string(e) + " ";
    p.rowcount = 1;
    p.first = rowcount++;
    auto r = std::make_unique<rida>();
    r->name = p.name;
    r->type = static_cast<unsigned char>(type);
    p.rows.push_back(std::move(r));
    // Names ignore case, so "a" and "A" are one port.
    if (!portnames.emplace(lowered(p.name), static_cast<int>(nodes.size())).second)
      prs.fatal(p.name, "Port defined twice");
    push(std::move(p));
    ++portcount;
  }
}

void netlist::putinfo(const std::string& name) {
  node n;
  n.name = name;
  // Reads at libpos as left by gotogate: the row count, then one line per row.
  int count = getnr();
  if (count < 1) liberr();
  waistln();
  n.first = rowcount;
  for (int i = 0; i < count;) getline(n, count, i);
  n.rowcount = count;
  rowcount += count;
  (*hash)[lowered(name)] = static_cast<int>(nodes.size());
  push(std::move(n));
}

bool netlist::gotomakro(const std::string& name, const std::string& cell) {
  for (const node& m : makros) {
    if (stricmp(m.name, cell) != 0) continue;
    node n;
    n.name = name;
    n.first = rowcount;
    n.rowcount = m.rowcount;
    // The macro's rows hold fan-ins relative to 0, so each copy is shifted to the new node's first
    // row.
    for (const auto& src : m.rows) {
      auto r = std::make_unique<rida>(*src);
      for (int& f : r->fanin) f += n.first;
      n.rows.push_back(std::move(r));
    }
    rowcount += m.rowcount;
    (*hash)[lowered(name)] = static_cast<int>(nodes.size());
    push(std::move(n));
    return true;
  }
  return false;
}

void netlist::makepatch(const std::string& name, int n) {
  // A patch is a two-row node: an INPT row named from cad_src and a BUFF row named from cad_dst
  // that reads it, both suffixed with the patch number.
  node p;
  p.name = name;
  p.first = rowcount;
  p.rowcount = 2;
  auto src = std::make_unique<rida>();
  src->name = prs.cad_src + "_" + std::to_string(n) + " ";
  src->type = T_INPT;
  src->fanout = 1;
  auto dst = std::make_unique<rida>();
  dst->name = prs.cad_dst + "_" + std::to_string(n) + " ";
  dst->type = T_BUFF;
  dst->fanin.push_back(p.first);
  p.rows.push_back(std::move(src));
  p.rows.push_back(std::move(dst));
  rowcount += 2;
  // The node index is recorded among the patch nodes before the push, when it still equals
  // nodes.size().
  patchnodes.push(static_cast<int>(nodes.size()));
  (*hash)[lowered(name)] = static_cast<int>(nodes.size());
  push(std::move(p));
}

void netlist::putflipflop(const std::string& cell) {
  // A macro is built only once per cell name.
  for (const node& m : makros)
    if (stricmp(m.name, cell) == 0) return;
  TextOut("\nCreating macro-cell for flipflop " + cell + "\n");
  node n;
  n.name = cell;
  int count = getnr();
  if (count < 1) liberr();
  waistln();
  // First 0 keeps the fan-ins local, so gotomakro can shift them for each instance.
  n.first = 0;
  for (int i = 0; i < count;) getline(n, count, i);
  n.rowcount = count;
  // Port rows become internal lines so that a copied macro adds no ports to the design.
  for (auto& r : n.rows) {
    if (r->type == T_INPUT) r->type = T_INPT;
    if (r->type == T_OUTPUT) r->type = T_BUFF;
  }
  makros.push_back(std::move(n));
}

void netlist::pushinstance() {
  std::string name, view, cell, library, kw;
  int size = prs._getnmdef(name);
  // The instance is expected to give viewref, then cellref, then any number of libraryref
  // constructs.
  prs.searchkw("viewref");
  prs.getnmref(view);
  prs.searchkw("cellref");
  prs.getnmref(cell);
  while (prs.getkw(kw)) {
    if (stricmp(kw, "libraryref") != 0) prs.fail(0, "LibraryRef");
    prs.getnmref(library);
    prs.searchend();
  }
  prs.searchend();
  int n = size < 0 ? 1 : size;
  bool rest_read = false;
  for (int e = 0; e < n; ++e) {
    std::string elem = size < 0 ? name : name + "_" + std::to_string(e) + " ";
    // A cell is looked up as a mapped library cell first, then as a macro, then as a patch;
    // anything else fails with code 9.
    int lc = prs.libcells.find(cell);
    if (lc >= 0) {
      const std::string& lname = prs.libcells.items[lc].value;
      if (!gotogate(lname)) prs.fail(10, lname);
      putinfo(elem);
      continue;
    }
    if (gotomakro(elem, cell)) continue;
    // Only with tool bit 2 and a patch cell of the basic library are the instance's remaining
    // constructs read here, looking for a string property schpatchexpr whose number names the
    // patch.
    if ((prs.tool & 2) && !rest_read && stricmp(library, prs.cad_basic) == 0 &&
        stricmp(cell, prs.cad_patch) == 0) {
      rest_read = true;
      bool made = false;
      while (prs.getkw(kw)) {
        if (stricmp(kw, "property") == 0) {
          std::string pname, rename;
          prs.getnmdef(pname, rename);
          if (stricmp(pname, "schpatchexpr") == 0 && prs.getkw(kw)) {
            if (stricmp(kw, "string") == 0) {
              std::string v;
              prs.getstring(v);
              prs.searchend();
              makepatch(elem, atoi(v.c_str()));
              made = true;
            } else {
              prs.endconstruct();
            }
          }
          while (prs.getkw(kw)) prs.endconstruct();
        } else {
          prs.endconstruct();
        }
      }
      // The instance's constructs are already consumed, so the trailing skip below must not run
      // again.
      if (made) return;
      prs.fail(9, cell);
    }
    prs.fail(9, cell);
  }
  // rest_read tells whether the constructs were already consumed by the patch search.
  if (!rest_read)
    while (prs.getkw(kw)) prs.endconstruct();
}

void netlist::mkdesign() {
  // A fresh map per design, so instance names from an earlier design cannot be found.
  hash = std::make_unique<std::unordered_map<std::string, int>>();
  std::string kw, last;
  while (prs.getkw(kw)) {
    if (stricmp(kw, "instance") == 0) {
      // A new progress phase begins only when the construct kind changes, not for each instance or
      // net.
      if (last != "instance") {
        EndProcessing();
        BeginProcessing("Reading instances");
      }
      last = "instance";
      pushinstance();
    } else if (stricmp(kw, "net") == 0) {
      if (last != "net") {
        EndProcessing();
        BeginProcessing("Connecting nets");
      }
      last = "net";
      std::string name;
      int width = prs._getnmdef(name);
      prs.note_name(name);
      // Nets named like the ground or supply net become constant drivers instead of ordinary nets.
      if (!prs.gnd.empty() && stricmp(name, prs.gnd) == 0)
        connect2(0);
      else if (!prs.vdd.empty() && stricmp(name, prs.vdd) == 0)
        connect2(1);
      else
        connect(width, name);
    } else if (stricmp(kw, "netbundle") == 0) {
      last = "netbundle";
      std::string name;
      // A bundle must have a scalar name; each net in its list is wired like a plain net.
      if (prs._getnmdef(name) >= 0) prs.fail(12, "Net bundle of arrays");
      prs.searchkw("listofnets");
      while (prs.getkw(kw)) {
        if (stricmp(kw, "net") != 0) prs.fail(0, "Net");
        std::string net;
        int width = prs._getnmdef(net);
        prs.note_name(net);
        connect(width, net);
      }
      while (prs.getkw(kw)) prs.endconstruct();
    } else {
      prs.endconstruct();
    }
  }
}

// ---------------------------------------------------------------- nets

// A net reading holds at most 256 pins in edifsyn; import takes nets of up to
// 35999 pins.
size_t netlist::pinlimit() const { return prs.importer ? 36000 : 257; }

namespace {
void close_rest(parser& prs) {
  std::string kw;
  while (prs.getkw(kw)) prs.endconstruct();
}

// Position of a pin among an instance's rows (names ignore case), or -1.
int pinpos(const node& n, const std::string& pin) {
  // Rows are compared by name, ignoring case, and empty row slots are passed over.
  for (int k = 0; k < n.rowcount; ++k)
    if (n.rows[k] && stricmp(n.rows[k]->name, pin) == 0) return k;
  return -1;
}
}  // namespace

// The rest of a port reference after its pin name: the index of the node
// that its "instanceRef" names, or -1 for a port of the design.
int netlist::refinstance() {
  std::string iname, kw;
  bool inst = false;
  // Anything nested in the instanceRef is skipped; without one, the reference is to a port of the
  // design.
  while (prs.getkw(kw)) {
    if (stricmp(kw, "instanceref") == 0) {
      prs._getnmref(iname);
      inst = true;
      close_rest(prs);
    } else {
      prs.endconstruct();
    }
  }
  if (!inst) return -1;
  auto it = hash->find(lowered(iname));
  if (it == hash->end()) prs.fail(13, "Instance");
  return it->second;
}

// The node of a port of the design, by name.
int netlist::portnode(const std::string& pin) {
  auto it = portnames.find(lowered(pin));
  if (it == portnames.end()) prs.fail(13, "Port");
  return it->second;
}

// A net's reading attaches `driver` as the one fan-in of a reading pin.
static void attach(parser& prs, rida* row, int driver) {
  // A reading pin must be an instance input (INPT) or a design output (OUTPUT) and have no fan-in
  // yet, so a pin named in two nets is fatal.
  if (!row->fanin.empty() || (row->type != T_INPT && row->type != T_OUTPUT))
    prs.fatal(row->name, "Line driven by more than one net");
  row->fanin.push_back(driver);
}

void netlist::connect(int width, const std::string& netname) {
  std::string kw;
  for (;;) {
    // Constructs before "joined" are skipped.
    if (!prs.getkw(kw)) return;  // a net without "joined" connects nothing
    if (stricmp(kw, "joined") == 0) break;
    prs.endconstruct();
  }
  // Zero or other negative widths connect nothing: the rest of the net is skipped.
  if (width == 0 || width < -1) {
    prs.endconstruct();
    close_rest(prs);
    return;
  }
  // For an array net the "joined" block is read once per bit, seeking back to its start each time;
  // bit i takes port references suffixed with "_i " or the i-th entry of a portList.
  int readings = width < 0 ? 1 : width;
  size_t jpos = prs.tell();
  int jline = prs.line;
  int endline = jline;
  size_t endpos = jpos;
  for (int i = 0; i < readings; ++i) {
    prs.seek(jpos);
    prs.line = jline;
    std::vector<int> entries;
    int driver = -1, patch = -1, patchentry = -1;
    // One port reference: its entry, or false when the net is abandoned.
    auto ref = [&](std::string pin) -> bool {
      int idx = refinstance();
      if (idx >= 0) {
        node& n = nodes[idx];
        int p = pinpos(n, pin);
        if (p < 0) {
          // An unknown pin on a ripper is ignored, but on any other instance the whole net is
          // abandoned with a warning.
          if (isripper(idx)) return true;
          prs.warncode = 4;
          prs.warn(pin);
          prs.endconstruct();  // joined
          close_rest(prs);
          return false;
        }
        if (isripper(idx)) {
          if (patch >= 0) prs.fail(12, "Net with multiple connected rippers");
          patch = idx;
          patchentry = static_cast<int>(entries.size());
        } else if (p == n.rowcount - 1 || n.rows[p]->type == T_BUFF) {
          if (driver >= 0) prs.fatal(netname, "Net with more than one driver");
          driver = static_cast<int>(entries.size());
        }
        entries.push_back(n.first + p);
      } else {
        int port = portnode(pin);
        if (nodes[port].rows[0]->type == T_INPUT) {
          if (driver >= 0) prs.fatal(netname, "Net with more than one driver");
          driver = static_cast<int>(entries.size());
        }
        entries.push_back(port);
      }
      // The check fails once the entries reach the limit, so a net keeps at most one less than
      // pinlimit.
      if (entries.size() >= pinlimit()) prs.fail(17, "");
      return true;
    };
    while (prs.getkw(kw)) {
      if (stricmp(kw, "portref") == 0) {
        std::string pin;
        prs._getnmref(pin);
        if (width > 0) {
          pin += "_" + std::to_string(i) + " ";
          if (pin.size() > 256) prs.fail(5, "");
        }
        // A clock pin abandons the whole net, all its bits included, after reading past its end.
        if (prs.is_clock(pin)) {
          BeginProcessing("Removing clock");
          EndProcessing();
          close_rest(prs);     // portref
          prs.endconstruct();  // joined
          close_rest(prs);     // net
          return;
        }
        if (!ref(pin)) return;
      } else if (stricmp(kw, "portlist") == 0) {
        int k = 0;
        std::string k2;
        while (prs.getkw(k2)) {
          if (stricmp(k2, "portref") != 0) prs.fail(0, "PortRef");
          if (k++ == i) {
            std::string pin;
            prs._getnmref(pin);
            if (!ref(pin)) return;
          } else {
            prs.endconstruct();
          }
        }
      } else if (stricmp(kw, "globalportref") == 0) {
        prs.fail(12, "GlobalPortRef");
      } else {
        prs.fail(0, "PortRef");
      }
    }
    // Remembered so that, after the last bit, reading resumes behind the joined block.
    endpos = prs.tell();
    endline = prs.line;
    // A net with fewer than two pins joins nothing.
    if (entries.size() < 2) continue;
    // A ripper must drive through row 1 or read through row 0; if the net referred to the other
    // row, the two row names are swapped and the entry moved. Example: a ripper at rows 20 and 21,
    // referred to by the name of row 20 in a net with no driver, gets its names swapped and drives
    // from row 21.
    if (patch >= 0) {
      node& pn = nodes[patch];
      int& e = entries[patchentry];
      if (driver < 0) {
        driver = patchentry;
        if (e == pn.first) {
          std::swap(pn.rows[0]->name, pn.rows[1]->name);
          e = pn.first + 1;
        }
      } else if (e != pn.first) {
        std::swap(pn.rows[0]->name, pn.rows[1]->name);
        e = pn.first;
      }
    }
    if (driver < 0) prs.fatal(netname, "Net without a driving pin");
    int drv = entries[driver];
    // The driver gains one fan-out for each other pin in the net.
    getrida(drv)->fanout += static_cast<int>(entries.size()) - 1;
    for (size_t k = 0; k < entries.size(); ++k)
      if (static_cast<int>(k) != driver) attach(prs, getrida(entries[k]), drv);
  }
  // Restores the position and line reached after the last bit's reading.
  prs.seek(endpos);
  prs.line = endline;
  close_rest(prs);
}

void netlist::connect2(int one) {
  std::string kw;
  for (;;) {
    if (!prs.getkw(kw)) return;
    if (stricmp(kw, "joined") == 0) break;
    prs.endconstruct();
  }
  node c;
  // Each constant net gets its own one-row INPT node, which drives every pin named in the net.
  c.name = one ? "CONST1" : "CONST0";
  c.rowcount = 1;
  c.first = rowcount++;
  auto r = std::make_unique<rida>();
  r->name = c.name;
  r->type = T_INPT;
  c.rows.push_back(std::move(r));
  int crow = c.first;
  push(std::move(c));
  std::vector<int> entries;
  while (prs.getkw(kw)) {
    if (stricmp(kw, "globalportref") == 0) prs.fail(12, "GlobalPortRef");
    if (stricmp(kw, "portref") != 0) prs.fail(0, "PortRef");
    std::string pin;
    prs._getnmref(pin);
    int idx = refinstance();
    if (idx >= 0) {
      int p = pinpos(nodes[idx], pin);
      // Unlike connect, an unknown pin on an instance here is an error rather than a warning.
      if (p < 0) prs.fail(13, "Port of an instance");
      entries.push_back(nodes[idx].first + p);
    } else {
      entries.push_back(portnode(pin));
    }
    // The extra one counts the constant row itself among the net's pins.
    if (entries.size() + 1 >= pinlimit()) prs.fail(17, "");
  }
  close_rest(prs);
  getrida(crow)->fanout += static_cast<int>(entries.size());
  for (int e : entries) attach(prs, getrida(e), crow);
}
