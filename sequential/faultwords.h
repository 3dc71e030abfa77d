// Fault-parallel form of the sequential fault simulator, the one
// `sequential` uses: many faults of one sequence at once, one bit each,
// frame by frame and event-driven.  A graph is evaluated in a frame when a
// fault there can change its value or a changed value of some fault reaches
// it; values are kept in two bit rails ("is 1", "is x") and every graph is
// evaluated with the walk rule of the three-valued simulator, so each
// fault's detections equal those of seq_sim_pat.  Builds on lanetables.h,
// seqword.h (the good machine's rails) and seqstate.h.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "lanetables.h"

// Sets up the fault-parallel method for the sequence in vects (m3simul has
// run); false when the model or the test data do not allow it.
bool PrepareFaultWords();
// Faults simulated together in the fault-parallel form with the base
// instruction set; twice as many with AVX2, four times with AVX-512.
constexpr uint32_t kFaultWordLanes = 128;
// For tests: the widest instruction set the fault-parallel form may use, 0
// (the base set), 1 (AVX2) or 2 (AVX-512, the default); returns the one it
// will use on this processor.  Every choice gives the same results.
int LimitFaultWordIsa(int level);
// Simulates every fault of `list` over the sequence: detected[i] = 1 when
// fault i is detected (with NoDrop: in some frame).  Raises last_vector
// and, with NoDrop, writes ftable as seq_sim_pat does for each fault.
// Frames after the last one in which some output's good value is binary
// are not simulated (nothing is detected there), nor are faults whose
// faulty machine can be shown never to be more defined than the good one,
// from the first frame or from some later one on.
// With `done`, the list (its faults in graph order) is finished in three
// pieces of whole graphs, in its order (the faults of the first graph, of
// the graphs up to the model's middle node, of the rest): after each piece
// `done` is told how many faults from the list's start have their results
// in `detected`, so that a caller can report on them while the others are
// still simulated.
void SimulateFaultList(const std::vector<SeqFault>& list, std::vector<unsigned char>& detected,
                       const std::function<void(size_t)>& done = {});

// Frees what the form keeps between sequences.
void ReleaseFaultWords();
