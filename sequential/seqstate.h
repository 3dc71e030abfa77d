// What the simulators of a pattern sequence share with the driver that runs
// them (sqsim): the graphs that read each internal graph, the switches
// that choose how faults are simulated, the last frame that detected a
// fault, and how a detection is marked in the table of detections.  It
// includes no other file of this folder: every simulator builds on it.
#pragma once
#include <cstdint>
#include <vector>

// Per internal graph: the graphs with a node reading its variable, ascending.
extern std::vector<std::vector<uint32_t>> nextgrps;
void InitNextGraphs();

// Nonzero: go on simulating a fault after its detection, and mark every
// detecting pattern in the fault table.
extern int NoDrop;
// Nonzero: every simulator works frame by frame, fault by fault, even where
// a faster method applies (the reference the faster ones are tested
// against).
extern int seq_plain;
// Highest frame in which the last run detected a fault (0 when none).
extern uint32_t last_vector;

// With NoDrop: the mark `m` of a node in a pattern's fault table row after
// the pattern detects the node's stuck-at fault `c` ('0' or '1'): '&' where
// the other fault is marked there already.
inline void MarkDetection(char& m, char c) {
  if ((m == '0' || m == '1') && m != c)
    m = '&';
  else if (m != '&')
    m = c;
}
