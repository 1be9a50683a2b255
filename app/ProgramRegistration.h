#pragma once

// What the platform is told of the program before any of it runs: its resources, the name of
// its own per-user folder, and what a failed handler says. main does it, and so does every
// test program, so that each runs as the program does.

void RegisterProgram();
