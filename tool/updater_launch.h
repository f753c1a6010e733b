// The online updater "Z7Update_PLW.exe", a program of the product outside the tool.
#pragma once

namespace z7::tool {

inline constexpr wchar_t kUpdaterProgram[] = L"Z7Update_PLW.exe";

// Starts the updater, found through the system's search order (the tool's own folder
// first), as a new process group shown normally, with a wait cursor meanwhile. Nothing
// is waited for and a failure to start is not reported.
void startUpdater();

} // namespace z7::tool
