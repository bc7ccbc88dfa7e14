// What the scan panel's tests ask the window system (Windows only): kept
// apart from the tests, whose platform layer shares some names with the
// system header's macros.
#pragma once

#ifdef _WIN32

namespace vyrtest {

// The windows of this process that have no parent.
int TopLevelWindowsOfThisProcess();
// Whether a window class of that name is registered for the process.
bool WindowClassRegistered(const char* name);

}  // namespace vyrtest

#endif
