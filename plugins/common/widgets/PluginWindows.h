#pragma once

// What a plug-in call that opens windows installs for the units below the windows: the message boxes in place of
// the prompter that answers alone, and the translation of the texts widgets keep in lists of their own.

namespace plugins {

// Installs both (each call again changes nothing). ApplicationScope does it for every export call.
void InstallPluginWindows();

}  // namespace plugins
