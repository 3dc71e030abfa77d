// Word-parallel form of the sequential fault simulator for a model in which
// no node reads a delayed graph variable: there every frame depends on its
// own pattern (and, through a delayed input, on the pattern before) only,
// so one fault is simulated for 64 frames at once.  Values are kept in two
// bit rails per variable, one for "is 1" and one for "is x"; a graph is
// evaluated for all 64 frames with the walk rule of the three-valued
// simulator (every unknown literal at 1 first, then each unknown literal of
// that path at 0 with all later ones at 0), so the detections, fault marks
// and last_vector equal those of the frame-by-frame method.  The good
// machine of any other sequential model is simulated 64 frames at a time
// in the same rails (block_m3simul).  Builds on rails.h and seqstate.h.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "rails.h"

// m3simul's result in words, written into vects, when the method applies;
// false, with vects untouched, when it does not.  The rails stay for the
// fault simulation of the same rows.
bool word_m3simul();

// Row `row` of vects into the lane `bit` of one rail per variable.
void AddRow(Rail* rails, const unsigned char* row, uint64_t bit);

// m3simul's result for a model whose nodes read delayed graph variables,
// 64 frames at a time: a block of frames is evaluated as a whole again and
// again, each time only the graphs a changed value reaches, until no value
// changes (each frame is exact once the frame before is).  A block that
// takes too long is handed to frames(first, last), which must fill those
// rows frame by frame from the rows before them.  False, with vects
// untouched, when the method does not apply.
bool block_m3simul(const std::function<void(uint32_t, uint32_t)>& frames);
// The rows block_m3simul filled, as rails: frames 64b .. 64b+63 of variable
// v at [b * VarCount + v], lanes past the last row clear; empty when it did
// not fill them.  Kept until init_m3simul starts a new sequence.
const std::vector<Rail>& GoodBlockRails();
void ReleaseGoodBlockRails();

// Takes the good machine's rails from word_m3simul, or builds them from
// vects (m3simul has run), when the model and the test data allow the
// word-parallel method; false, with nothing kept, when they do not.
bool PrepareWordSimulation();
// seq_sim_pat for the prepared sequence; same arguments and result, same
// ftable marks with NoDrop and the same last_vector.
int word_sim_pat(uint32_t node, uint32_t forced_edge, uint32_t stuck, uint32_t graph);
void ReleaseWordSimulation();
