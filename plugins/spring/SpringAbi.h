#pragma once

/* The C calling convention between the host's design libraries and the calculation plug-ins on Linux
 * (plugins/README.md tells it whole). Hosts include only this header. */

#ifdef __cplusplus
extern "C" {
#endif

/* Pressel and Tensel: "CalcProject" and "CalcVerify".
 * parentWindow: a QWidget* of the host's own Qt in this process, or NULL;
 * dataFolderUtf8: the folder for the result files, zero-terminated UTF-8.
 * Returns 1 when the user confirmed a result, 0 when cancelled or the tables cannot be opened,
 * -1 when the user aborted the program. */
typedef int (*SpringCalcFunction)(void* parentWindow, const char* dataFolderUtf8);

#ifdef __cplusplus
}
#endif
