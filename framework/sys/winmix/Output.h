// Output.h - where winmix's frames go: the system's sound output, on one
// thread that pulls winmix::Mix as the device needs frames.
#pragma once

#include <string>

namespace winmix {

// Starts the output; true when it runs. why names the output used, or
// why none could start.
bool StartOutput(std::string& why);
void StopOutput();

}  // namespace winmix
