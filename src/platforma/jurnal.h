#pragma once
// The shells' log: fatal messages, and the end of a program once its shell has returned.
//
//   linieJurnal     the message with its date-and-time prefix
//   iesireFatala    writes that line to standard error and ends the process with status 1
//   incheieProgram  the end of main: status 0, or iesireFatala with the shell's error
#include <string>

#include "platforma/rezultat.h"

// The date-and-time prefixed line that fatal messages are written as ("2026/12/15 07:01:02 ...").
std::string linieJurnal(const std::string& mesaj);

// Writes linieJurnal(mesaj) to standard error and ends the process with exit status 1.
[[noreturn]] void iesireFatala(const std::string& mesaj);

// Ends the program with what its shell returned: exit status 0, or the error as a fatal line.
// Answer and indexing tasks still running are not awaited, and nothing is torn down under them.
[[noreturn]] void incheieProgram(const Rezultat<void>& rezultat);
