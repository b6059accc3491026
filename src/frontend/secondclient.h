// The start of a client in a working folder where another one runs.
#pragma once

// Says on the console and, where the display opens, in the advisor's box
// that another client runs in the working folder, and writes nothing: not the
// run marker, not the preferences, not a converted picture. The exit status
// for the refusal, 1.
int RefuseSecondClient();
