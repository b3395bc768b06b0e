// The program's own options, read after GLUT has taken its own arguments:
//   --frames N          end with status 0 after N displayed frames and print
//                       "frames=N seconds=S fps=F"
//   --screenshot F.png  write the last displayed frame as a PNG before ending
//   --bench-ceiling     after the intro, record one scene frame and only
//                       replay it (the frame-rate ceiling of the scene)
//   --frame-time S      every displayed frame advances the animation clocks
//                       by S seconds instead of the wall clock, so that the
//                       pictures of a run can be reproduced
// Arguments that are not options ("--...") are left alone, as before.
#pragma once

#include <string>

struct RunOptions {
    long frames = 0;         // 0: run until the user quits
    std::string screenshot;  // "": none
    bool benchCeiling = false;
    double frameTime = 0.0;  // seconds per frame; 0: the wall clock
};

// False with a one-line message in `error` for an unknown option, a missing
// or malformed value, or a screenshot without --frames.
bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error);
