#pragma once

/* The V-belt plug-in's entry point, "KestrumRun_DrivaxCalc", for hosts (plugins/README.md tells the
 * calling convention). Hosts include only this header.
 *
 * parentWindow: a QWidget* of the host's own Qt in this process, or NULL.
 * dataPath: zero-terminated UTF-8 path of the data file, read for the inputs; an empty text (or blanks
 *   only) reads nothing, and the results then go to a fresh file in the user's private runtime folder.
 *   It is also the buffer into which the path of the written data file comes back.
 * bufferSize: bytes available at dataPath, the terminating zero included.
 * Returns 1 when the user finished a calculation: the data file holds the results and dataPath their
 * path; 0 when no results were written (the buffer is untouched); -1 when the results were written but
 * their path does not fit into the buffer (the buffer then holds an empty text). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*DrivaxCalcFunction)(void* parentWindow, char* dataPath, size_t bufferSize);

#ifdef __cplusplus
}
#endif
