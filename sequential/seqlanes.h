// Sequence-parallel form of the sequential fault simulator, for a
// generator that tries many sequences of the same length (seqatpg): one
// fault over up to 64 sequences at once, one lane each, every lane with
// the good machine of its own sequence.  Builds on lanetables.h and
// seqstate.h.
#pragma once
#include <cstdint>
#include <vector>

#include "lanetables.h"

// Sets up the lanes for sequences of vcount patterns: the same model rules
// as the fault-parallel form; false when they do not hold.
bool PrepareSequenceLanes();
// The inputs and constants of the sequence in vects become lane `lane`;
// false when some byte there is not 0, 1 or 'x'.
bool SetSequenceLane(uint32_t lane);
// The good machine of every lane in three-valued logic, as m3simul computes
// it (row 0's graph values 'x', never computed).
void SimulateGoodOverSequences();
// Lane `lane`'s good machine written into vects.
void LaneGoodMachine(uint32_t lane);
// Simulates fault f over lanes 0 .. lanes-1: the first lane whose sequence
// detects f (-1 for none), with `frame` the first frame it is detected in
// there (what seq_sim_pat would raise last_vector to).  A later lane never
// matters: the earlier sequence detects f first.
int SimulateFaultOverSequences(const SeqFault& f, uint32_t lanes, uint32_t& frame);
// Whether the lane tables (prepared) take graph g as monotone, its good
// function and that of every fault in it alike.
bool GraphIsMonotone(uint32_t g);
// SimulateFaultOverSequences for every fault of `list` with rep[i] == i (rep
// from GroupEquivalentFaults); the others take their representative's
// result, or none when rep[i] is UINT32_MAX.  lane[i] and frame[i] as that
// function gives them.  Where every graph a fault's effect reaches is
// monotone (its three-valued value only becomes more defined when its
// inputs do), a faulty machine stays compatible with the good one (each
// value equal, or one of them 'x') until a graph gives a binary value
// opposite to a binary good one, so a lane is simulated only when such a
// flip can reach an output there; the faults left share words, in lanes
// of their own.
void SimulateFaultsOverSequences(const std::vector<SeqFault>& list, const std::vector<uint32_t>& rep, uint32_t lanes,
                                 std::vector<int>& lane, std::vector<uint32_t>& frame);
// Frees what the form keeps between batches.
void ReleaseSequenceLanes();
