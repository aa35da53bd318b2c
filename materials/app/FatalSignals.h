#pragma once
// A program that dies of a signal (a fault, an abort, a kill with SIGTERM) says so on its error output before it
// goes, with the stack of the thread that met it: a program the session bus started has no parent that would see
// how it ended, and its clients only learn that it left the bus without answering.
//
//   SayFatalSignals();   // once, early in main

namespace materials {

void SayFatalSignals();

}  // namespace materials
