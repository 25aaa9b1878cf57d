// While the toolkit connects to the window system, a failure must end the
// program with one line on stderr and exit status 1, not with an abort.
#pragma once

namespace varnelo {

// Routes the toolkit's messages through a handler that turns a fatal one into
// a one-line message and exit status 1.
void ExitQuietlyIfTheWindowSystemFails();
// Back to the toolkit's own message handling once the application exists.
void RestoreMessageHandling();

} // namespace varnelo
